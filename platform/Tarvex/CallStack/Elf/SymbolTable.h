// SymbolTable: names the functions at offsets of a module from its file's
// .symtab (which names hidden functions too) or, in a stripped file, its
// .dynsym, reading the file in blocks of bounded size.
#pragma once

#include <Tarvex/CallStack/FrameText.h>
#include <Tarvex/CallStack/Elf/ModuleFile.h>
#include <Tarvex/CallStack/Elf/Sections.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Tarvex::Core::Details {


// For each offset from the module's load address, the name of the function
// whose code holds it. Symbols whose string table is no string table, or whose
// code does not lie in an executable section, name nothing.
std::vector<SymbolName> FunctionsAt(const ModuleFile& file, const Sections& sections, std::span<const std::uintptr_t> offsets);

} // namespace Tarvex::Core::Details
