// DebugImage: sections laid out one after the other, each at an 8-byte
// boundary, as compressed sections' headers need; what lies between them is
// zeroed.
#include <Tarvex/CallStack/Elf/DebugImage.h>

#include <elf.h>

#include <cstring>

namespace Tarvex::Core::Details {
namespace {

constexpr std::size_t kAlignment = 8;

std::size_t Aligned(std::size_t size)
{
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

} // namespace

void DebugImage::Append(std::string_view name, const ElfW(Shdr)& from, std::string contents, bool fromFile)
{
    ElfW(Shdr) header = from;
    header.sh_name = static_cast<ElfW(Word)>(m_names.size());
    header.sh_link = 0;
    header.sh_info = 0;
    if (!fromFile) {
        header.sh_size = contents.size();
    }
    m_names.append(name).push_back('\0');
    m_parts.push_back({header, std::move(contents), fromFile});
}

void DebugImage::Add(std::string_view name, const ElfW(Shdr)& from, std::string contents)
{
    Append(name, from, std::move(contents), false);
}

void DebugImage::AddFromFile(std::string_view name, const ElfW(Shdr)& from)
{
    Append(name, from, {}, true);
}

bool DebugImage::Build(const ModuleFile& file)
{
    ElfW(Shdr) table{};
    table.sh_type = SHT_STRTAB;
    table.sh_addralign = 1;
    // The table of names holds its own too.
    Append(".shstrtab", table, m_names + ".shstrtab" + '\0', false);

    std::vector<ElfW(Shdr)> headers(1); // the first one null, as ELF has it
    std::size_t size = sizeof(ElfW(Ehdr));
    for (Part& part : m_parts) {
        const std::size_t offset = Aligned(size);
        headers.push_back(part.header);
        headers.back().sh_offset = offset;
        size = offset + part.header.sh_size;
    }
    ElfW(Ehdr) header = m_file;
    header.e_phoff = 0;
    header.e_phnum = 0;
    header.e_phentsize = 0;
    header.e_shentsize = sizeof(ElfW(Shdr));
    header.e_shoff = Aligned(size);
    header.e_shnum = static_cast<ElfW(Half)>(headers.size());
    header.e_shstrndx = static_cast<ElfW(Half)>(headers.size() - 1);
    m_size = header.e_shoff + headers.size() * sizeof(ElfW(Shdr));
    // Not zeroed as a whole: the sections' contents fill nearly all of it.
    m_bytes = std::make_unique_for_overwrite<char[]>(m_size);
    std::memcpy(m_bytes.get(), &header, sizeof(header));
    std::size_t end = sizeof(header);
    for (std::size_t index = 0; index < m_parts.size(); ++index) {
        const Part& part = m_parts[index];
        const ElfW(Shdr)& placed = headers[index + 1];
        std::memset(m_bytes.get() + end, 0, placed.sh_offset - end);
        char* contents = m_bytes.get() + placed.sh_offset;
        if (!part.fromFile) {
            std::memcpy(contents, part.contents.data(), part.contents.size());
        } else if (!file.Read(part.header.sh_offset, contents, part.header.sh_size)) {
            return false;
        }
        end = placed.sh_offset + placed.sh_size;
    }
    std::memset(m_bytes.get() + end, 0, header.e_shoff - end);
    std::memcpy(m_bytes.get() + header.e_shoff, headers.data(), headers.size() * sizeof(ElfW(Shdr)));
    return true;
}

} // namespace Tarvex::Core::Details
