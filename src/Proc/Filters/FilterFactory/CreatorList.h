#pragma once

// Not for hosts: installed only because FilterFactory.h needs it.
// CreatorEntry, one registered implementation, and CreatorList and
// LiveCreatorList: the implementations of one kind, as a plain list and as
// the factory keeps them.

#include "Proc/Filters/FilterFactory/LoadOrder.h"
#include "Proc/Filters/FilterFactory/OrderedList.h"

#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Proc {

// One implementation of a kind: its name, its creator, and the base name of
// the module whose entry point registered it (empty for a registration made
// outside a load).
template <class Creator>
struct CreatorEntry {
    // An entry of entryName's creator, registered by entryModule.
    CreatorEntry(std::string entryName, Creator entryCreator, std::string entryModule = {})
        : name(std::move(entryName)), creator(std::move(entryCreator)), module(std::move(entryModule))
    {
    }

    std::string name;   // the implementation name
    Creator creator;    // what a creation of the name calls
    std::string module; // the registering module's base name, or empty
};

// Implementations of one kind in registration order.
template <class Creator>
using CreatorList = std::vector<CreatorEntry<Creator>>;

namespace Details {

// The same entries as the factory keeps them, in load order: registrations
// insert while lookups read without a lock (OrderedList).
template <class Creator>
using LiveCreatorList = OrderedList<CreatorEntry<Creator>, LoadOrder>;

} // namespace Details
} // namespace Tarvex::Proc
