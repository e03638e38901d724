#pragma once

// ChildLog: what a child process wrote to its standard output and standard
// error, kept within bounds however much it writes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tarvex::Inspect {

// The whole log while it is at most twice kPart long; past that its first
// kPart bytes, its last kPart bytes and how many bytes between them were left
// out.
struct ChildLog {
    static constexpr std::size_t kPart = 64 * 1024;

    std::string start{};      // the whole log, or its first kPart bytes
    std::uint64_t leftOut = 0; // bytes between start and end that were not kept
    std::string end{};        // empty while nothing was left out

    void Append(std::string_view bytes);
    bool Empty() const { return start.empty(); }
};

} // namespace Tarvex::Inspect
