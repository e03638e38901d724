// FunctionNames: names code addresses of the running process from the ELF
// symbol tables of the modules that hold them, reading only those modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvex::Core::Details {

// For each return address, "function (module+0xoffset)": the demangled name of
// the function holding the call, from the module file's .symtab (which names
// hidden functions too) or, in a stripped file, its .dynsym; "??" where neither
// names it. Opens and maps each module file it needs for the call only, so it
// keeps no memory; the caller caches what it wants to keep. Thread-safe.
std::vector<std::string> DescribeReturnAddresses(const std::vector<std::uintptr_t>& addresses);

} // namespace Tarvex::Core::Details
