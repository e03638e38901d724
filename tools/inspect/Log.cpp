// ChildLog: a log's start and end, and how much lies between them.
#include "Log.h"

#include <algorithm>

namespace Tarvex::Inspect {

void ChildLog::Append(std::string_view bytes)
{
    if (leftOut == 0 && start.size() + bytes.size() <= 2 * kPart) {
        start.append(bytes);
        return;
    }
    if (leftOut == 0) {
        // The first time the log outgrows both parts: start keeps its first
        // part, end the rest.
        const std::size_t fill = std::min(bytes.size(), kPart - std::min(kPart, start.size()));
        start.append(bytes.substr(0, fill));
        bytes.remove_prefix(fill);
        end.assign(start, kPart);
        start.resize(kPart);
    }
    end.append(bytes);
    const std::size_t excess = end.size() - std::min(end.size(), kPart);
    leftOut += excess;
    end.erase(0, excess);
}

} // namespace Tarvex::Inspect
