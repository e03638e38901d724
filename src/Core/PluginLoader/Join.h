#pragma once

// Join: a list of names as one line of text, for the loader's log lines.

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvex::Core::Utils {

// The items, each passed through the formatter, with the separator between them.
inline std::string Join(const std::vector<std::string>& items, const std::string& separator,
                        const std::function<std::string(const std::string&)>& formatter = [](const std::string& item) { return item; })
{
    std::ostringstream stream;
    for (const std::string& item : items) {
        stream << formatter(item) << separator;
    }
    std::string text = stream.str();
    if (!text.empty()) {
        text.resize(text.size() - separator.size());
    }
    return text;
}

} // namespace Tarvex::Core::Utils
