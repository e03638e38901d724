#pragma once

#include "Proc/Filters/Exceptions/Raise.h"
#include "Proc/Filters/FilterFactory/ClassIdRegistry.h"

#include <Tarvex/Proc/Config.h>

#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Proc {

// Implementations of one kind in registration order: (implementation name, creator).
template <class Creator>
using CreatorList = std::vector<std::pair<std::string, Creator>>;

// Chooses the creator for implName: for ImplNames::DEFAULT the first one
// registered, otherwise the first one registered under that exact name.
template <class Creator>
Creator Get(const CreatorList<Creator>& registry, const std::string& displayName, const std::string& implName)
{
    if (implName == ImplNames::DEFAULT && !registry.empty()) {
        return registry.front().second;
    }
    for (const auto& [name, creator] : registry) {
        if (name == implName) {
            return creator;
        }
    }
    TARVEX_RAISE(AlgorithmException, implName + " for " + displayName + " was not registered");
}

} // namespace Tarvex::Proc
