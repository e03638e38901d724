// Sections: the section headers of a module file of this process's ELF class,
// read with bounded preads, and whether the file carries a line table that
// may be read.
#pragma once

#include <Tarvex/CallStack/Elf/ModuleFile.h>

#include <link.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvex::Core::Details {

struct Sections {
    ElfW(Ehdr) file;
    std::vector<ElfW(Shdr)> headers;
    // The table of section names; empty when it was too large to read.
    std::string names;
    // A .debug_line section, which libdw reads file and line from, in debug
    // information of bounded size that needs no other file.
    bool lineTable = false;

    // The section of that name holding contents in the file; none when the
    // file has no such section.
    const ElfW(Shdr)* Find(std::string_view name) const;
};

// Empty when the file is no ELF file of this process's class or is cut short.
std::optional<Sections> ReadSections(const ModuleFile& file);

} // namespace Tarvex::Core::Details
