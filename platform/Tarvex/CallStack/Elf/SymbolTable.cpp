// SymbolTable: a pass over the symbol table in blocks, keeping for each offset
// the function symbol that starts closest below it, then one bounded read of
// each chosen name.
#include <Tarvex/CallStack/Elf/SymbolTable.h>

#include <elf.h>

#include <algorithm>
#include <optional>

namespace Tarvex::Core::Details {
namespace {

// Symbols read at a time.
constexpr std::size_t kBlock = 4096;
// Longest name read; a longer one is cut.
constexpr std::size_t kMaxName = 1024;

// .symtab, else .dynsym, when it links to a string table.
const ElfW(Shdr)* FindSymbols(const std::vector<ElfW(Shdr)>& sections)
{
    // The type is the outer loop, so a usable SHT_SYMTAB wins even where a SHT_DYNSYM section
    // stands earlier in the table. The link check lets FunctionsAt index sections by sh_link
    // without testing it again.
    for (const ElfW(Word) type : {SHT_SYMTAB, SHT_DYNSYM}) {
        for (const ElfW(Shdr)& section : sections) {
            if (section.sh_type == type && section.sh_entsize == sizeof(ElfW(Sym)) && section.sh_link < sections.size() &&
                sections[section.sh_link].sh_type == SHT_STRTAB) {
                return &section;
            }
        }
    }
    return nullptr;
}

// A defined function whose code lies inside an executable section.
bool IsPlausibleFunction(const ElfW(Sym)& symbol, const std::vector<ElfW(Shdr)>& sections)
{
    const unsigned char type = ELF64_ST_TYPE(symbol.st_info);
    if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol.st_size == 0 || symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= sections.size()) {
        return false;
    }
    const ElfW(Shdr)& section = sections[symbol.st_shndx];
    // Each subtraction follows the comparison that keeps it from wrapping. With a section at
    // 0x1000 of size 0x200, a symbol at 0x11f0 of size 0x20 is refused, as only 0x10 bytes remain.
    return (section.sh_flags & SHF_EXECINSTR) != 0 && symbol.st_value >= section.sh_addr && symbol.st_value - section.sh_addr <= section.sh_size &&
           symbol.st_size <= section.sh_size - (symbol.st_value - section.sh_addr);
}

SymbolName ReadName(const ModuleFile& file, const ElfW(Shdr)& names, ElfW(Word) offset)
{
    if (offset >= names.sh_size) {
        return {};
    }
    // The extra byte is room for the terminator: a name of 1024 bytes still shows its end and
    // counts as whole, while one of 1025 shows none and is cut to 1024.
    std::string name(std::min<std::uint64_t>(kMaxName + 1, names.sh_size - offset), '\0');
    if (!file.Read(names.sh_offset + offset, name.data(), name.size())) {
        return {};
    }
    const std::size_t end = name.find('\0');
    if (end != std::string::npos) {
        name.resize(end);
        return {std::move(name), false};
    }
    // No terminator came within the bytes read, so the name is marked cut, even when the string
    // table ended before the limit.
    name.resize(std::min(name.size(), kMaxName));
    return {std::move(name), true};
}

} // namespace

std::vector<SymbolName> FunctionsAt(const ModuleFile& file, const Sections& all, std::span<const std::uintptr_t> offsets)
{
    std::vector<SymbolName> found(offsets.size());
    const std::vector<ElfW(Shdr)>& sections = all.headers;
    const ElfW(Shdr)* table = FindSymbols(sections);
    if (table == nullptr) {
        return found;
    }
    std::vector<std::optional<ElfW(Sym)>> chosen(offsets.size());
    std::vector<ElfW(Sym)> block(kBlock);
    const std::uint64_t count = table->sh_size / sizeof(ElfW(Sym));
    for (std::uint64_t first = 0; first < count; first += kBlock) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, count - first));
        // A failed read leaves every name empty, dropping earlier candidates too, since an unread
        // block might hold a closer symbol.
        if (!file.Read(table->sh_offset + first * sizeof(ElfW(Sym)), block.data(), size * sizeof(ElfW(Sym)))) {
            return found;
        }
        // The last block may be short, and entries past size are left over from the block before.
        for (const ElfW(Sym)& symbol : std::span(block).first(size)) {
            if (!IsPlausibleFunction(symbol, sections)) {
                continue;
            }
            for (std::size_t index = 0; index < offsets.size(); ++index) {
                // Given functions at 0x1000 of size 0x100 and at 0x1040 of size 0x20, offset
                // 0x1050 takes the second, but 0x1080 the first, because the second has ended. Of
                // symbols with the same start, the first in the table stays.
                if (offsets[index] >= symbol.st_value && offsets[index] - symbol.st_value < symbol.st_size &&
                    (!chosen[index] || symbol.st_value > chosen[index]->st_value)) {
                    chosen[index] = symbol;
                }
            }
        }
    }
    const ElfW(Shdr)& names = (sections)[table->sh_link];
    for (std::size_t index = 0; index < offsets.size(); ++index) {
        if (chosen[index]) {
            found[index] = ReadName(file, names, chosen[index]->st_name);
        }
    }
    return found;
}

} // namespace Tarvex::Core::Details
