// DebugImage: an ELF file in memory made of chosen debug sections of a module
// file, or of parts of them, for libdw to read instead of the whole file.
#pragma once

#include <Tarvex/Elf/ModuleFile.h>

#include <link.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvex {

class DebugImage {
public:
    // An image of the file whose ELF header this is.
    explicit DebugImage(const ElfW(Ehdr)& file)
        : m_file(file)
    {
    }

    // Adds the section, described by the header it has in the module file,
    // with these contents.
    void Add(std::string_view name, const ElfW(Shdr)& from, std::string_view contents);
    // Adds the section with its whole contents read from the file; false when
    // the file no longer holds them.
    bool AddRead(std::string_view name, const ElfW(Shdr)& from, const ModuleFile& file);

    // The ELF file: its header, the sections' contents, their names and the
    // section header table. The image keeps it, for libelf reads it in place.
    std::vector<char>& Build();

private:
    char* Append(std::string_view name, const ElfW(Shdr)& from, std::size_t size);

    ElfW(Ehdr) m_file;
    std::vector<char> m_bytes = std::vector<char>(sizeof(ElfW(Ehdr)));
    std::vector<ElfW(Shdr)> m_headers = std::vector<ElfW(Shdr)>(1); // the first one null, as ELF has it
    std::string m_names = std::string(1, '\0');
};

} // namespace Tarvex
