#pragma once

// Registry access of FilterFactory, shared by its implementation files.

#include "Proc/Filters/FilterFactory/FilterFactory.h"

namespace Tarvex::Proc {

template <class Creator>
void FilterFactory::Append(CreatorList<Creator>& registry, const std::string& implName, Creator creator)
{
    if (creator == nullptr) {
        return;
    }
    std::string name = implName;
    const std::lock_guard lock(m_registryMutex);
    registry.emplace_back(std::move(name), creator);
}

template <class Creator>
void FilterFactory::Append(ClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName, Creator creator)
{
    const std::lock_guard lock(m_registryMutex);
    registry[classId].emplace_back(implName, std::move(creator));
}

// A miss raises after the mutex is released, through Get on an empty list,
// which fails with the same description and location: capturing the call
// stack takes microseconds, and other lookups and registrations go on
// meanwhile.
template <class Creator>
Creator FilterFactory::Find(const CreatorList<Creator>& registry, const std::string& displayName, const std::string& implName)
{
    {
        const std::lock_guard lock(m_registryMutex);
        if (const Creator* creator = Choose(registry, implName)) {
            return *creator;
        }
    }
    return Get(CreatorList<Creator>(), displayName, implName);
}

template <class Creator>
std::optional<Creator> FilterFactory::Find(const ClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName)
{
    {
        const std::lock_guard lock(m_registryMutex);
        const auto found = registry.find(classId);
        if (found == registry.end()) {
            return std::nullopt;
        }
        if (const Creator* creator = Choose(found->second, implName)) {
            return *creator;
        }
    }
    return Get(CreatorList<Creator>(), classId, implName);
}

} // namespace Tarvex::Proc
