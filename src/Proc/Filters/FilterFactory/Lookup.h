#pragma once

// Registry access of FilterFactory, shared by its implementation files:
// appending under the registration mutex, and the lock-free lookups of the
// creation operations.

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <boost/assert/source_location.hpp>
#include <boost/config.hpp>

#include <cstddef>

namespace Tarvex::Proc {

template <class Creator>
void FilterFactory::Append(LiveCreatorList<Creator>& registry, const std::string& implName, Creator creator)
{
    if (creator == nullptr) {
        return;
    }
    const std::lock_guard lock(m_registryMutex);
    registry.Append(implName, creator);
}

template <class Creator>
void FilterFactory::Append(LiveClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName, Creator creator)
{
    const std::lock_guard lock(m_registryMutex);
    registry.Append(classId, implName, std::move(creator));
}

namespace Details {

// The creator that a typed creation calls. The hit is chosen here, inline; a
// miss asks Get on the same list, which raises with its description and
// location. The display name becomes a string only in that description.
// Kept out of line: inlined into an operation, the scan and the miss's
// arguments cost the hit more than the call does. The display name is the
// literal itself, so that the miss is a tail call and this frame is gone
// before Get throws.
template <class Creator, std::size_t Size>
BOOST_NOINLINE Creator Find(const LiveCreatorList<Creator>& registry, const char (&displayName)[Size], const std::string& implName)
{
    if (const Creator* creator = Choose(registry, implName)) {
        return *creator;
    }
    return Get(registry, displayName, implName);
}

// A copy of the creator chosen among the entries of classId; a miss raises
// through Get, with the class id as the display name.
template <class Creator>
Creator FindIn(const LiveCreatorList<Creator>& entries, const std::string& classId, const std::string& implName)
{
    if (const Creator* creator = Choose(entries, implName)) {
        return *creator;
    }
    return Get(entries, classId, implName);
}

// A copy of the creator that a class-id creation calls. An implementation name
// missing under a known class id raises through Get, with the class id as the
// display name; a class id that is not registered raises at operation, the
// TARVEX_THROW_LOCATION of the creation that asked, so that the throw location
// names that operation.
template <class Creator>
Creator FindOrRaise(const LiveClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName,
                    const boost::source_location& operation)
{
    const LiveCreatorList<Creator>* entries = registry.Find(classId);
    if (!entries) {
        Raise<AlgorithmException>(operation, "No filters registred with classId '" + classId + "'");
    }
    return FindIn(*entries, classId, implName);
}

} // namespace Details
} // namespace Tarvex::Proc
