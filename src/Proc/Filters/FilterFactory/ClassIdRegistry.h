#pragma once

// ClassIdRegistry: the creators of one media kind by settings class id.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Proc {

// Creators of one media kind by settings class id; each value is the
// CreatorList (FilterFactory.h) of that class id.
template <class Creator>
using ClassIdRegistry = std::map<std::string, std::vector<std::pair<std::string, Creator>>>;

} // namespace Tarvex::Proc
