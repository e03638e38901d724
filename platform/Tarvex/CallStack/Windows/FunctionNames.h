#pragma once

// FunctionNames: names the functions of a mapped image from the image itself,
// its file's COFF symbol table (hidden functions too) and its export
// directory, for the call stacks.
#include <Tarvex/CallStack/Windows/FunctionName.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace Tarvex::Core::Details {

struct ImageFunctions {
    std::vector<FunctionName> names; // one per call, in order
    // The image carries debug information that DbgHelp reads: a PDB
    // reference, or DWARF line tables.
    bool debugInformation = false;
};

// The functions holding the calls, given as offsets from module, the image
// whose file is file. A call whose function has no symbol of its own stays
// unnamed rather than take the name of a function before it.
ImageFunctions NameFunctions(HMODULE module, const std::filesystem::path& file, std::span<const std::uint32_t> calls);

} // namespace Tarvex::Core::Details
