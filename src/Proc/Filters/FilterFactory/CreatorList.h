#pragma once

// CreatorList and Choose: the implementations of one kind in registration
// order, and the rule that picks one of them by implementation name.

#include "Proc/Filters/FilterFactory/AppendOnlyList.h"

#include <Tarvex/Proc/Config.h>

#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Proc {

// Implementations of one kind in registration order: (implementation name, creator).
template <class Creator>
using CreatorList = std::vector<std::pair<std::string, Creator>>;

// The same entries as the factory keeps them: registrations append while
// lookups read without a lock (AppendOnlyList).
template <class Creator>
using LiveCreatorList = AppendOnlyList<std::pair<std::string, Creator>>;

// The entry chosen for implName among entries, a range of (implementation
// name, creator) pairs in registration order: for ImplNames::DEFAULT the first
// one, otherwise the first one under that exact name; null when there is none.
template <class Entries>
auto Choose(const Entries& entries, const std::string& implName) noexcept -> const decltype((*entries.begin()).second)*
{
    const bool first = implName == ImplNames::DEFAULT;
    for (const auto& [name, creator] : entries) {
        if (first || name == implName) {
            return &creator;
        }
    }
    return nullptr;
}

} // namespace Tarvex::Proc
