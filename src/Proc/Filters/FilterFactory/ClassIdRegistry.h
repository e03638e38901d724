#pragma once

// ClassIdRegistry: the creators of one media kind by settings class id, and
// the form the factory keeps them in.

#include "Proc/Filters/FilterFactory/AppendOnlyList.h"
#include "Proc/Filters/FilterFactory/CreatorList.h"

#include <Tarvex/Proc/Config.h>

#include <map>
#include <string>

namespace Tarvex::Proc {

// Creators of one media kind by settings class id, each class id with the
// CreatorList of the entries registered under it.
template <class Creator>
using ClassIdRegistry = std::map<std::string, CreatorList<Creator>>;

// One registration under a class id.
template <class Creator>
struct ClassIdEntry {
    std::string classId;
    std::string implName;
    Creator creator;
};

// The factory's form of a ClassIdRegistry: every registration of the media
// kind in order, appended while lookups read without a lock. The entries of
// one class id, in this order, are its CreatorList.
template <class Creator>
using LiveClassIdRegistry = AppendOnlyList<ClassIdEntry<Creator>>;

// What a lookup by class id and implementation name found.
template <class Creator>
struct ClassIdChoice {
    const Creator* creator = nullptr; // as Choose picks it from the class id's entries
    bool classIdKnown = false;        // the class id has entries; tells the two misses apart
};

template <class Creator>
ClassIdChoice<Creator> Choose(const LiveClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName) noexcept
{
    const bool first = implName == ImplNames::DEFAULT;
    ClassIdChoice<Creator> choice;
    for (const ClassIdEntry<Creator>& entry : registry) {
        if (entry.classId != classId) {
            continue;
        }
        if (first || entry.implName == implName) {
            return {&entry.creator, true};
        }
        choice.classIdKnown = true;
    }
    return choice;
}

} // namespace Tarvex::Proc
