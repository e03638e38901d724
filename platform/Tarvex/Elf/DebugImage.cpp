// DebugImage: sections laid out one after the other, each at an 8-byte
// boundary, as compressed sections' headers need.
#include <Tarvex/Elf/DebugImage.h>

#include <elf.h>

#include <cstring>

namespace Tarvex {
namespace {

// Builds an ELF image in memory: Add and AddRead have Append reserve a section's name, header and
// bytes, then fill those bytes, and Build appends the name table and writes the section and file
// headers. Build comes last, since a section added later would be missing from the written
// headers.
constexpr std::size_t kAlignment = 8;

std::size_t Aligned(std::size_t size)
{
    // Rounds up: 13 gives 20 / 8 * 8 = 16, and 16 stays 16.
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

} // namespace

char* DebugImage::Append(std::string_view name, const ElfW(Shdr)& from, std::size_t size)
{
    ElfW(Shdr) header = from;
    header.sh_name = static_cast<ElfW(Word)>(m_names.size());
    header.sh_offset = Aligned(m_bytes.size());
    header.sh_size = size;
    // Link and info can hold section numbers of the source file, which do not match this image's
    // table.
    header.sh_link = 0;
    header.sh_info = 0;
    m_names.append(name).push_back('\0');
    m_headers.push_back(header);
    m_bytes.resize(header.sh_offset + size);
    // Valid only until the next Append, whose resize may move the bytes.
    return m_bytes.data() + header.sh_offset;
}

void DebugImage::Add(std::string_view name, const ElfW(Shdr)& from, std::string_view contents)
{
    std::memcpy(Append(name, from, contents.size()), contents.data(), contents.size());
}

bool DebugImage::AddRead(std::string_view name, const ElfW(Shdr)& from, const ModuleFile& file)
{
    if (!file.Read(from.sh_offset, Append(name, from, from.sh_size), from.sh_size)) {
        // Only the header is dropped: the name and the bytes stay behind, with no header referring
        // to them.
        m_headers.pop_back();
        return false;
    }
    return true;
}

std::vector<char>& DebugImage::Build()
{
    ElfW(Shdr) table{};
    table.sh_type = SHT_STRTAB;
    table.sh_addralign = 1;
    // The table of names, its own included, which Append gives the offset it has here.
    const std::string names = m_names + ".shstrtab" + '\0';
    std::memcpy(Append(".shstrtab", table, names.size()), names.data(), names.size());
    ElfW(Ehdr) header = m_file;
    header.e_phoff = 0;
    header.e_phnum = 0;
    header.e_phentsize = 0;
    header.e_shentsize = sizeof(ElfW(Shdr));
    header.e_shoff = Aligned(m_bytes.size());
    header.e_shnum = static_cast<ElfW(Half)>(m_headers.size());
    header.e_shstrndx = static_cast<ElfW(Half)>(m_headers.size() - 1);
    m_bytes.resize(header.e_shoff + m_headers.size() * sizeof(ElfW(Shdr)));
    std::memcpy(m_bytes.data() + header.e_shoff, m_headers.data(), m_headers.size() * sizeof(ElfW(Shdr)));
    std::memcpy(m_bytes.data(), &header, sizeof(header));
    return m_bytes;
}

} // namespace Tarvex
