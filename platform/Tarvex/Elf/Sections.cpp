// Sections: the header, the section table, then the section names only to
// find the line table.
#include <Tarvex/Elf/Sections.h>

#include <elf.h>

#include <cstring>
#include <string>
#include <string_view>

namespace Tarvex {
namespace {

// ELF class of this process's modules.
constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;
// Largest table of section names read; a larger one is taken for no line table.
constexpr std::size_t kMaxSectionNames = 64 * 1024;

bool HasLineTable(const ModuleFile& file, const std::vector<ElfW(Shdr)>& headers, std::size_t namesIndex)
{
    if (namesIndex >= headers.size() || headers[namesIndex].sh_type != SHT_STRTAB || headers[namesIndex].sh_size > kMaxSectionNames) {
        return false;
    }
    std::string names(headers[namesIndex].sh_size, '\0');
    if (!file.Read(headers[namesIndex].sh_offset, names.data(), names.size())) {
        return false;
    }
    for (const ElfW(Shdr)& header : headers) {
        if (header.sh_name < names.size() && std::string_view(names.c_str() + header.sh_name) == ".debug_line" && header.sh_type == SHT_PROGBITS) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<Sections> ReadSections(const ModuleFile& file)
{
    ElfW(Ehdr) header;
    if (!file.Read(0, &header, sizeof(header)) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kNativeClass ||
        header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0) {
        return std::nullopt;
    }
    Sections sections{std::vector<ElfW(Shdr)>(header.e_shnum), false};
    if (!file.Read(header.e_shoff, sections.headers.data(), sections.headers.size() * sizeof(ElfW(Shdr)))) {
        return std::nullopt;
    }
    sections.lineTable = HasLineTable(file, sections.headers, header.e_shstrndx);
    return sections;
}

} // namespace Tarvex
