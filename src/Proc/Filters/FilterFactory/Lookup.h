#pragma once

// Not for hosts: installed only because FilterFactory.h needs it.
// The lookup of a creation, in one place: Choose picks an entry by
// implementation name; Find (typed kinds), FindIn and FindOrRaise (class ids)
// return the chosen creator or raise through Get. Get is defined in
// FilterFactory.h, whose name its throw location carries.
//
// Creators are returned by reference to the registry's entry, which never
// moves and lives as long as the factory that the calling creation runs on:
// a class-id creator, a std::function, is called in place rather than copied.
//
// How a miss raises: Find is kept out of line (inlined into a creation
// operation, the scan and the miss's arguments cost the hit more than the
// call does), and its miss is a tail call of Get with Find's own arguments,
// the display name being the kind's array of DisplayNames itself. So Find's frame is gone
// before Get throws, no temporary needs a clean-up on the way, and the
// description is built only in Get's raising expression.

#include "Proc/Filters/Exceptions/Raise.h"
#include "Proc/Filters/FilterFactory/ClassIdRegistry.h"
#include "Proc/Filters/FilterFactory/CreatorList.h"

#include <Tarvex/Proc/Config.h>

#include <boost/assert/source_location.hpp>
#include <boost/config.hpp>

#include <cstddef>
#include <string>

namespace Tarvex::Proc {

// The display name of each typed kind, for the description of a miss: one
// array per kind, so that Find receives it as the literal it is.
namespace Details::DisplayNames {
#define TARVEX_FILTER_KIND(Kind, Display) inline constexpr char Kind[] = Display;
#include <Tarvex/Proc/FilterKinds.def>
} // namespace Details::DisplayNames

namespace Details {

// The creator chosen for implName among entries, a range of CreatorEntry in
// load order: for ImplNames::DEFAULT the first one, otherwise the first one
// under that exact name; null when there is none.
template <class Entries>
auto Choose(const Entries& entries, const std::string& implName) noexcept -> const decltype((*entries.begin()).creator)*
{
    const bool first = implName == ImplNames::DEFAULT;
    for (const auto& entry : entries) {
        if (first || entry.name == implName) {
            return &entry.creator;
        }
    }
    return nullptr;
}

} // namespace Details

// Defined in FilterFactory.h.
template <class Entries, class DisplayName>
auto Get(const Entries& registry, const DisplayName& displayName, const std::string& implName) -> decltype(*Details::Choose(registry, implName));

namespace Details {

// The creator that a typed creation calls; a miss raises through Get.
template <class Creator, std::size_t Size>
BOOST_NOINLINE const Creator& Find(const LiveCreatorList<Creator>& registry, const char (&displayName)[Size], const std::string& implName)
{
    if (const Creator* creator = Choose(registry, implName)) {
        return *creator;
    }
    return Get(registry, displayName, implName);
}

// The creator chosen among the entries of classId; a miss raises through
// Get, with the class id as the display name.
template <class Creator>
const Creator& FindIn(const LiveCreatorList<Creator>& entries, const std::string& classId, const std::string& implName)
{
    if (const Creator* creator = Choose(entries, implName)) {
        return *creator;
    }
    return Get(entries, classId, implName);
}

// Raises, at operation, that no creator is registered under classId.
[[noreturn]] BOOST_NOINLINE inline void RaiseUnknownClassId(const boost::source_location& operation, const std::string& classId)
{
    Raise<AlgorithmException>(operation, "No filters registred with classId '" + classId + "'");
}

// The creator that a class-id creation calls. An implementation name missing
// under a known class id raises through Get, with the class id as the display
// name; a class id that is not registered raises at operation, the
// TARVEX_THROW_LOCATION of the creation that asked, so that the throw location
// names that operation.
//
// Inlined into the creation, with the raise out of line, and operation a
// static constant of the creation: the hit then costs no call and builds no
// throw location.
template <class Creator>
BOOST_FORCEINLINE const Creator& FindOrRaise(const ClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName,
                                             const boost::source_location& operation)
{
    const LiveCreatorList<Creator>* entries = registry.Find(classId);
    if (BOOST_UNLIKELY(!entries)) {
        RaiseUnknownClassId(operation, classId);
    }
    return FindIn(*entries, classId, implName);
}

} // namespace Details
} // namespace Tarvex::Proc
