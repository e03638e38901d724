// LineInfo: source file and line of code addresses of one module, from the
// DWARF of its file, read with bounded preads through the descriptor that
// ModuleFile checked (never reopened or mapped) and decoded by elfutils' libdw.
#pragma once

#include <Tarvex/CallStack/Elf/ModuleFile.h>
#include <Tarvex/CallStack/Elf/Sections.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Tarvex::Core::Details {

struct SourceLine {
    std::string file; // empty when the module has no line for the address
    int line = 0;
};

// The source lines of the addresses, given as the module's own addresses
// (less its load bias). Reads only the compile units the addresses fall in,
// where the module has a table of address ranges, and what their line tables
// need. Keeps no state from one call to the next; calls are serialised, as
// libdw's setup is not thread-safe.
std::vector<SourceLine> SourceLines(const ModuleFile& file, const Sections& sections, std::span<const std::uintptr_t> addresses);

} // namespace Tarvex::Core::Details
