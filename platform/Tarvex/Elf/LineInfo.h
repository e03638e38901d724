// LineInfo: source file and line of code addresses of one module, from the
// DWARF of its file, read with elfutils' libdw through the descriptor that
// ModuleFile checked (never reopened or mapped by libdw itself).
#pragma once

#include <Tarvex/Elf/ModuleFile.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Tarvex {

struct SourceLine {
    std::string file; // empty when the module has no line for the address
    int line = 0;
};

// Where the module lies in the process: its name, its lowest and highest
// addresses (the first loadable segment's page to the last segment's end).
struct ModuleRange {
    const std::string& name;
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// The source lines of the addresses of the module. Keeps no state from one
// call to the next; calls are serialised, as libdw's setup is not thread-safe.
std::vector<SourceLine> SourceLines(const ModuleFile& file, const ModuleRange& module, std::span<const std::uintptr_t> addresses);

} // namespace Tarvex
