// Sections: the header, the section table, then the section names only to
// find the line table and to bound the debug information.
#include <Tarvex/CallStack/Elf/Sections.h>

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Tarvex::Core::Details {
namespace {

// ELF class of this process's modules.
constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;
// Largest table of section names read; a larger one is taken for no line table.
constexpr std::size_t kMaxSectionNames = 64 * 1024;
// Most bytes of debug information that libdw may read for one module, as
// decompressed; a module with more keeps its names without file and line.
constexpr std::uint64_t kMaxDebugInfo = 64 * 1024 * 1024;

// The size of a section's contents once decompressed; the largest value when
// the compression header cannot be read.
std::uint64_t ContentSize(const ModuleFile& file, const ElfW(Shdr)& header)
{
    if ((header.sh_flags & SHF_COMPRESSED) == 0) {
        return header.sh_type == SHT_NOBITS ? 0 : header.sh_size;
    }
    ElfW(Chdr) compression;
    return header.sh_size >= sizeof(compression) && file.Read(header.sh_offset, &compression, sizeof(compression)) ? compression.ch_size
                                                                                                                  : ~std::uint64_t{0};
}

std::string_view NameOf(const std::string& names, const ElfW(Shdr)& header)
{
    return header.sh_name < names.size() ? std::string_view(names.c_str() + header.sh_name) : std::string_view();
}

// Whether the file has a line table libdw may read: a .debug_line section;
// debug sections whose sizes, decompressed, stay within the bound; and no
// .gnu_debugaltlink, whose alternate file libdw would open by its path and map.
bool HasLineTable(const ModuleFile& file, const std::vector<ElfW(Shdr)>& headers, const std::string& names)
{
    bool lineTable = false;
    std::uint64_t debugInfo = 0;
    for (const ElfW(Shdr)& header : headers) {
        const std::string_view name = NameOf(names, header);
        if (name == ".gnu_debugaltlink" || name.starts_with(".zdebug")) {
            return false; // .zdebug: an old compression that gives its size only inside
        }
        if (name.starts_with(".debug_")) {
            debugInfo += std::min(ContentSize(file, header), kMaxDebugInfo + 1);
            lineTable = lineTable || (name == ".debug_line" && header.sh_type == SHT_PROGBITS);
        }
    }
    return lineTable && debugInfo <= kMaxDebugInfo;
}

// The table of section names, when it is within the bound and whole.
std::string ReadNames(const ModuleFile& file, const std::vector<ElfW(Shdr)>& headers, std::size_t namesIndex)
{
    if (namesIndex >= headers.size() || headers[namesIndex].sh_type != SHT_STRTAB || headers[namesIndex].sh_size > kMaxSectionNames) {
        return {};
    }
    std::string names(headers[namesIndex].sh_size, '\0');
    return file.Read(headers[namesIndex].sh_offset, names.data(), names.size()) ? names : std::string();
}

} // namespace

const ElfW(Shdr)* Sections::Find(std::string_view name) const
{
    const auto found = std::find_if(headers.begin(), headers.end(), [&](const ElfW(Shdr)& header) { return header.sh_type == SHT_PROGBITS && NameOf(names, header) == name; });
    return found != headers.end() ? &*found : nullptr;
}

std::optional<Sections> ReadSections(const ModuleFile& file)
{
    ElfW(Ehdr) header;
    if (!file.Read(0, &header, sizeof(header)) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kNativeClass ||
        header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0) {
        return std::nullopt;
    }
    Sections sections{header, std::vector<ElfW(Shdr)>(header.e_shnum), {}, false};
    if (!file.Read(header.e_shoff, sections.headers.data(), sections.headers.size() * sizeof(ElfW(Shdr)))) {
        return std::nullopt;
    }
    sections.names = ReadNames(file, sections.headers, header.e_shstrndx);
    sections.lineTable = !sections.names.empty() && HasLineTable(file, sections.headers, sections.names);
    return sections;
}

} // namespace Tarvex::Core::Details
