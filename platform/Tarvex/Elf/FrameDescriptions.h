// FrameDescriptions: the texts of return addresses of the running process,
// from the modules that hold them, reading only those modules' files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvex {

// For each return address, "function at file:line (module+0xoffset)": the
// demangled name of the function holding the call, from the module file's
// symbol tables, and the file and line from its debug information where it
// has some. A module whose file is not the one mapped gets "?? (module+0xoffset)".
// Keeps no memory: the caller caches what it wants to keep. Thread-safe.
std::vector<std::string> DescribeReturnAddresses(const std::vector<std::uintptr_t>& addresses);

} // namespace Tarvex
