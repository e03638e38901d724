#pragma once

// Registry access of FilterFactory, shared by its implementation files:
// appending under the registration mutex, and the lock-free lookups of the
// creation operations.

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <boost/assert/source_location.hpp>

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

// The creator that a typed creation calls. A miss raises through Get on an
// empty list, which fails with Get's description and location; the display
// name becomes a string only then.
template <class Creator>
Creator Find(const LiveCreatorList<Creator>& registry, const char* displayName, const std::string& implName)
{
    if (const Creator* creator = Choose(registry, implName)) {
        return *creator;
    }
    return Get(CreatorList<Creator>(), displayName, implName);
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
    if (const Creator* creator = Choose(*entries, implName)) {
        return *creator;
    }
    return Get(CreatorList<Creator>(), classId, implName);
}

} // namespace Details
} // namespace Tarvex::Proc
