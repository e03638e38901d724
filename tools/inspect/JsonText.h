#pragma once

// Texts from outside (names, file names, exception texts, logs) in the
// inspector's JSON, byte for byte.

#include <boost/json/fwd.hpp>

#include <string>
#include <string_view>

namespace Tarvex::Inspect {

// Puts text under key: as it is when it is UTF-8 (JSON escapes its controls);
// else, since a JSON string must be UTF-8, in the escaped form of the text
// report (Core::Utils::Escaped), with its bytes in hex under key + "Hex".
void PutText(boost::json::object& object, std::string_view key, std::string_view text);

// The text that PutText put under key: from its hex form when there is one.
std::string GetText(const boost::json::object& object, std::string_view key);

} // namespace Tarvex::Inspect
