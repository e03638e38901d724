#pragma once

// Not for hosts: installed only because FilterFactory.h needs it.
// CreatorList and LiveCreatorList: the implementations of one kind, as a
// plain list and as the factory keeps them.

#include "Proc/Filters/FilterFactory/LoadOrder.h"
#include "Proc/Filters/FilterFactory/OrderedList.h"

#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Proc {

// Implementations of one kind in registration order: (implementation name, creator).
template <class Creator>
using CreatorList = std::vector<std::pair<std::string, Creator>>;

namespace Details {

// The same entries as the factory keeps them, in load order: registrations
// insert while lookups read without a lock (OrderedList).
template <class Creator>
using LiveCreatorList = OrderedList<std::pair<std::string, Creator>, LoadOrder>;

} // namespace Details
} // namespace Tarvex::Proc
