// CoffSymbols: scans the symbol table in bounded chunks for the function
// symbols that hold given calls, then reads only their names.
#include <Tarvex/CallStack/Windows/CoffSymbols.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace Tarvex::Core::Details {
namespace {

// Name reads file bytes straight into an array of IMAGE_SYMBOL, so the struct must have no padding
// beyond the size of a record in the file.
static_assert(sizeof(IMAGE_SYMBOL) == IMAGE_SIZEOF_SYMBOL);

constexpr DWORD kChunkSymbols = 4096;

std::span<const IMAGE_SECTION_HEADER> SectionsOf(HMODULE module)
{
    const IMAGE_NT_HEADERS64& headers = NtHeadersOf(module);
    // The span points into the mapped image's headers, so it holds only while the module stays
    // loaded.
    return {IMAGE_FIRST_SECTION(&headers), headers.FileHeader.NumberOfSections};
}

} // namespace

CoffSymbols::CoffSymbols(HMODULE module, const ImageFile& file) : m_module(module), m_file(file)
{
    // The file's headers are the mapped ones (ImageFile checked them).
    const IMAGE_FILE_HEADER& header = NtHeadersOf(module).FileHeader;
    // The string table follows the last symbol record directly and begins with its own size. The
    // product is widened to 64 bits so that a large symbol count cannot wrap it.
    const std::uint64_t stringsAt = header.PointerToSymbolTable + std::uint64_t{header.NumberOfSymbols} * IMAGE_SIZEOF_SYMBOL;
    std::uint32_t stringsSize = 0;
    // The members are set only once the size has been read. Otherwise the count and size stay 0,
    // so Name scans nothing and StringAt returns empty strings.
    if (header.PointerToSymbolTable != 0 && m_file.Read(stringsAt, &stringsSize, sizeof(stringsSize))) {
        m_symbolsAt = header.PointerToSymbolTable;
        m_count = header.NumberOfSymbols;
        m_stringsSize = stringsSize;
    }
}

void CoffSymbols::Name(std::span<const std::uint32_t> calls, std::span<const std::optional<std::uint32_t>> starts,
                       std::vector<FunctionName>& names) const
{
    const std::span<const IMAGE_SECTION_HEADER> sections = SectionsOf(m_module);
    std::vector<std::optional<IMAGE_SYMBOL>> found(calls.size());
    std::vector<std::uint32_t> foundAt(calls.size());
    std::vector<IMAGE_SYMBOL> chunk(std::min(kChunkSymbols, m_count));
    DWORD chunkStart = 0;
    DWORD chunkCount = 0;
    for (DWORD index = 0; index < m_count;) {
        // Auxiliary records can carry index past the chunk's end, so the next chunk starts at
        // index and not at a multiple of kChunkSymbols. A symbol at 4094 with 3 auxiliary records
        // makes it start at 4098.
        if (index - chunkStart >= chunkCount) {
            chunkStart = index;
            chunkCount = std::min(kChunkSymbols, m_count - index);
            // A failed read returns before names has been touched, which leaves the calls for
            // NameFromExports to try.
            if (!m_file.Read(m_symbolsAt + std::uint64_t{index} * IMAGE_SIZEOF_SYMBOL, chunk.data(), chunkCount * IMAGE_SIZEOF_SYMBOL)) {
                return;
            }
        }
        const IMAGE_SYMBOL symbol = chunk[index - chunkStart];
        index += 1 + symbol.NumberOfAuxSymbols;
        // Section numbers count from 1; zero and the negative ones mark undefined, absolute and
        // debug symbols, which have no place in a section.
        if (!ISFCN(symbol.Type) || symbol.SectionNumber < 1 || static_cast<std::size_t>(symbol.SectionNumber) > sections.size()) {
            continue;
        }
        // Value is relative to the section: with VirtualAddress 0x1000 and Value 0x230 the symbol
        // lies at 0x1230. It can name a call at 0x1250 whose function starts at 0x1200, but not
        // one whose function starts at 0x1240.
        const std::uint64_t at = std::uint64_t{sections[symbol.SectionNumber - 1].VirtualAddress} + symbol.Value;
        for (std::size_t call = 0; call < calls.size(); ++call) {
            if (names[call].source == NameSource::None && starts[call] && at >= *starts[call] && at <= calls[call] &&
                (!found[call] || at > foundAt[call])) {
                found[call] = symbol;
                // The cast loses nothing, as at is no greater than the 32-bit call offset.
                foundAt[call] = static_cast<std::uint32_t>(at);
            }
        }
    }
    for (std::size_t call = 0; call < calls.size(); ++call) {
        if (found[call]) {
            names[call] = {NameOf(*found[call]), NameSource::SymbolTable};
        }
    }
}

bool CoffSymbols::HasSection(std::string_view name) const
{
    for (const IMAGE_SECTION_HEADER& section : SectionsOf(m_module)) {
        const auto* text = reinterpret_cast<const char*>(section.Name);
        // A name that fills all eight bytes has no terminator, hence the bounded length.
        const std::string_view shortName(text, strnlen(text, IMAGE_SIZEOF_SHORT_NAME));
        std::uint32_t offset = 0;
        // A long name is stored as a slash and a decimal offset, so "/29" stands for the string at
        // offset 29. If no number follows the slash, the text itself is compared.
        const bool isLong = shortName.starts_with('/') &&
                            std::from_chars(shortName.data() + 1, shortName.data() + shortName.size(), offset).ec == std::errc();
        if ((isLong ? StringAt(offset) : std::string(shortName)) == name) {
            return true;
        }
    }
    return false;
}

std::string CoffSymbols::NameOf(const IMAGE_SYMBOL& symbol) const
{
    // Four zero bytes at the front mean that the next four hold an offset into the string table;
    // otherwise the name sits in the eight bytes themselves.
    if (symbol.N.Name.Short == 0) {
        return StringAt(symbol.N.Name.Long);
    }
    const auto* text = reinterpret_cast<const char*>(symbol.N.ShortName);
    return std::string(text, strnlen(text, sizeof(symbol.N.ShortName)));
}

// The string at offset in the string table, cut at kMaxSymbolName; empty when
// it lies outside the table.
std::string CoffSymbols::StringAt(std::uint32_t offset) const
{
    // Offsets count from the start of the table, so those below 4 would point into its size field.
    if (offset < sizeof(m_stringsSize) || offset >= m_stringsSize) {
        return {};
    }
    std::string text(std::min<std::size_t>(kMaxSymbolName, m_stringsSize - offset), '\0');
    const std::uint64_t stringsAt = m_symbolsAt + std::uint64_t{m_count} * IMAGE_SIZEOF_SYMBOL;
    if (!m_file.Read(stringsAt + offset, text.data(), text.size())) {
        return {};
    }
    text.resize(strnlen(text.data(), text.size()));
    return text;
}

} // namespace Tarvex::Core::Details
