// The check of a plugin file's bytes: its ELF header, program headers, what
// its dynamic entries point at and the extent of its section header table,
// done before dlopen, which maps segments and reads the tables without
// checking that the file holds them.
#include <Tarvex/Core/PluginFile/ElfCheck.h>

#include <boost/throw_exception.hpp>

#include <elf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Tarvex::Core::Details {
namespace {

static_assert(sizeof(void*) == 8, "plugin files are checked as 64-bit ELF files");

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
constexpr const char* kMachineName = "x86-64";
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
constexpr const char* kMachineName = "AArch64";
#else
#error "Give this processor's ELF machine number to the plugin file check"
#endif

constexpr unsigned kDataEncoding = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// Groups digits by thousands: 15,872.
struct Thousands final : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

std::string Count(std::uint64_t value)
{
    std::ostringstream stream;
    stream.imbue(std::locale(std::locale::classic(), new Thousands));
    stream << value;
    return stream.str();
}

// A T copied out of bytes at offset. Every caller has checked the range; a
// range outside bytes throws rather than reads.
template <class T>
T Load(std::span<const std::byte> bytes, std::size_t offset)
{
    if (offset > bytes.size() || sizeof(T) > bytes.size() - offset) {
        boost::throw_exception(std::out_of_range("the ELF check read past its buffer"), BOOST_CURRENT_LOCATION);
    }
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// What is wrong when [offset, offset + size) does not lie inside the file.
std::optional<std::string> Truncation(const std::string& what, std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    if (offset <= fileSize && size <= fileSize - offset) {
        return std::nullopt;
    }
    const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    const std::string end = size <= last - offset ? "at byte " + Count(offset + size) : "past byte " + Count(last);
    return "truncated: " + what + " ends " + end + " of a " + Count(fileSize) + "-byte file";
}

std::string ClassName(unsigned elfClass)
{
    return elfClass == ELFCLASS32 ? " (32-bit)" : elfClass == ELFCLASS64 ? " (64-bit)" : "";
}

std::string EncodingName(unsigned encoding)
{
    return encoding == ELFDATA2LSB ? " (little-endian)" : encoding == ELFDATA2MSB ? " (big-endian)" : "";
}

std::string TypeName(unsigned type)
{
    switch (type) {
    case ET_REL:
        return " (relocatable object, ET_REL)";
    case ET_EXEC:
        return " (executable, ET_EXEC)";
    case ET_CORE:
        return " (core dump, ET_CORE)";
    default:
        return "";
    }
}

// What is wrong with the identification bytes and the header fields that say
// whether this process can load the file at all.
std::optional<std::string> HeaderDefect(const Elf64_Ehdr& header)
{
    const unsigned elfClass = header.e_ident[EI_CLASS];
    if (elfClass != ELFCLASS64) {
        return "an ELF file of class " + std::to_string(elfClass) + ClassName(elfClass) + "; this process loads class 2 (64-bit)";
    }
    const unsigned encoding = header.e_ident[EI_DATA];
    if (encoding != kDataEncoding) {
        return "an ELF file of data encoding " + std::to_string(encoding) + EncodingName(encoding) + "; this process loads " +
               std::to_string(kDataEncoding) + EncodingName(kDataEncoding);
    }
    if (header.e_machine != kMachine) {
        return "an ELF file for machine " + std::to_string(header.e_machine) + "; this process runs on machine " + std::to_string(kMachine) + " (" +
               kMachineName + ")";
    }
    if (header.e_type != ET_DYN) {
        return "an ELF file of type " + std::to_string(header.e_type) + TypeName(header.e_type) + ", not a shared object (type 3, ET_DYN)";
    }
    return std::nullopt;
}

// Where a loaded segment's data is read through its address, the name it has
// in a refusal; null for the other segment types.
const char* AddressedPartName(std::uint32_t type)
{
    return type == PT_DYNAMIC ? "the dynamic section (PT_DYNAMIC)" : type == PT_GNU_EH_FRAME ? "the unwind table (PT_GNU_EH_FRAME)" : nullptr;
}

// The file offset of [address, address + size) when it lies in the part of a
// loadable segment that the file fills (not in the zero-filled tail beyond
// p_filesz); nothing otherwise.
std::optional<std::uint64_t> FileOffset(const std::vector<Elf64_Phdr>& segments, std::uint64_t address, std::uint64_t size)
{
    const auto load = std::find_if(segments.begin(), segments.end(), [&](const Elf64_Phdr& segment) {
        return segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz &&
               size <= segment.p_filesz - (address - segment.p_vaddr);
    });
    if (load == segments.end()) {
        return std::nullopt;
    }
    return load->p_offset + (address - load->p_vaddr);
}

bool FileBacked(const std::vector<Elf64_Phdr>& segments, std::uint64_t address, std::uint64_t size)
{
    return FileOffset(segments, address, size).has_value();
}

std::string Hex(std::uint64_t value)
{
    std::ostringstream stream;
    stream << "0x" << std::hex << value;
    return stream.str();
}

// What is wrong with the program headers, which it puts in segments: a
// loadable segment not wholly in the file, or a dynamic section or unwind
// table outside the file-backed part of every loadable segment.
std::optional<std::string> SegmentDefect(const Elf64_Ehdr& header, std::uint64_t fileSize, const ReadBytes& read, std::vector<Elf64_Phdr>& segments)
{
    if (header.e_phnum == 0) {
        return std::nullopt;
    }
    if (header.e_phentsize != sizeof(Elf64_Phdr)) {
        return "program headers of " + Count(header.e_phentsize) + " bytes; a 64-bit ELF file has " + Count(sizeof(Elf64_Phdr));
    }
    const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (auto defect = Truncation("the program header table", header.e_phoff, tableSize, fileSize)) {
        return defect;
    }
    std::vector<std::byte> table(static_cast<std::size_t>(tableSize));
    if (!read(header.e_phoff, table)) {
        return "its program header table could not be read";
    }
    for (std::size_t index = 0; index < header.e_phnum; ++index) {
        segments.push_back(Load<Elf64_Phdr>(table, index * sizeof(Elf64_Phdr)));
        const Elf64_Phdr& segment = segments.back();
        if (segment.p_type != PT_LOAD) {
            continue;
        }
        if (auto defect = Truncation("segment " + std::to_string(index), segment.p_offset, segment.p_filesz, fileSize)) {
            return defect;
        }
    }
    for (const Elf64_Phdr& segment : segments) {
        const char* part = AddressedPartName(segment.p_type);
        if (part && !FileBacked(segments, segment.p_vaddr, segment.p_memsz)) {
            return std::string(part) + " at " + Hex(segment.p_vaddr) + " lies outside the file-backed part of every loadable segment";
        }
    }
    return std::nullopt;
}

// The dynamic entries that the system's loader reads before any code of the
// module runs, the last of each tag as the loader takes it.
struct DynamicEntries {
    std::vector<Elf64_Dyn> entries;

    std::optional<std::uint64_t> Find(std::int64_t tag) const
    {
        const auto found = std::find_if(entries.rbegin(), entries.rend(), [tag](const Elf64_Dyn& entry) { return entry.d_tag == tag; });
        return found == entries.rend() ? std::nullopt : std::optional<std::uint64_t>(found->d_un.d_val);
    }
};

// The entries of the dynamic section up to its DT_NULL, read in pieces;
// nothing, with the defect in defect, when they cannot be read or have no end.
std::optional<DynamicEntries> ReadDynamicEntries(const Elf64_Phdr& dynamic, std::uint64_t offset, const ReadBytes& read, std::optional<std::string>& defect)
{
    constexpr std::uint64_t kPiece = 64;
    DynamicEntries dynamicEntries;
    const std::uint64_t count = dynamic.p_memsz / sizeof(Elf64_Dyn);
    for (std::uint64_t first = 0; first < count; first += kPiece) {
        std::vector<std::byte> bytes(static_cast<std::size_t>(std::min(kPiece, count - first) * sizeof(Elf64_Dyn)));
        if (!read(offset + first * sizeof(Elf64_Dyn), bytes)) {
            defect = "its dynamic section could not be read";
            return std::nullopt;
        }
        for (std::size_t at = 0; at < bytes.size(); at += sizeof(Elf64_Dyn)) {
            const Elf64_Dyn entry = Load<Elf64_Dyn>(bytes, at);
            if (entry.d_tag == DT_NULL) {
                return dynamicEntries;
            }
            dynamicEntries.entries.push_back(entry);
        }
    }
    defect = "the dynamic section (PT_DYNAMIC) at " + Hex(dynamic.p_vaddr) + " has no DT_NULL entry to end it";
    return std::nullopt;
}

// A table the dynamic section points at, and its size.
struct Table {
    const char* name;
    std::uint64_t address;
    std::uint64_t size;
};

// The two 32-bit words at address, the start of a hash table, when the file
// backs them.
std::optional<std::array<std::uint32_t, 2>> ReadWords(const std::vector<Elf64_Phdr>& segments, std::uint64_t address, const ReadBytes& read)
{
    std::array<std::byte, 8> bytes{};
    const auto offset = FileOffset(segments, address, bytes.size());
    if (!offset || !read(*offset, bytes)) {
        return std::nullopt;
    }
    return std::array<std::uint32_t, 2>{Load<std::uint32_t>(bytes, 0), Load<std::uint32_t>(bytes, 4)};
}

std::string Outside(const Table& table)
{
    return std::string(table.name) + " at " + Hex(table.address) + " lies outside the file-backed part of every loadable segment";
}

// What is wrong with what the dynamic entries point at, as far as the system's
// loader reads it before the module's code runs: the tables it reads (the
// string and symbol tables, the hash tables, symbol versions, relocations,
// initialiser arrays) outside the file-backed part of every loadable segment,
// a hash table without buckets, which it divides by, and names of libraries
// and run paths past the end of the string table.
std::optional<std::string> DynamicDefect(const std::vector<Elf64_Phdr>& segments, const ReadBytes& read)
{
    // The last one, as the system's loader takes it.
    const auto dynamic = std::find_if(segments.rbegin(), segments.rend(), [](const Elf64_Phdr& segment) { return segment.p_type == PT_DYNAMIC; });
    if (dynamic == segments.rend()) {
        return std::nullopt;
    }
    std::optional<std::string> defect;
    const std::optional<DynamicEntries> entries = ReadDynamicEntries(*dynamic, *FileOffset(segments, dynamic->p_vaddr, dynamic->p_memsz), read, defect);
    if (!entries) {
        return defect;
    }

    std::vector<Table> tables;
    const auto table = [&](const char* name, std::int64_t tag, std::optional<std::uint64_t> size) {
        if (const auto address = entries->Find(tag)) {
            tables.push_back(Table{name, *address, size.value_or(1)});
        }
    };
    // The symbol count is known from DT_HASH only; without it the first entry
    // of a table indexed by symbol is checked.
    std::uint64_t symbols = 1;
    if (const auto hash = entries->Find(DT_HASH)) {
        const auto words = ReadWords(segments, *hash, read);
        if (!words) {
            return Outside(Table{"the hash table (DT_HASH)", *hash, 8});
        }
        if ((*words)[0] == 0) {
            return std::string("the hash table (DT_HASH) has no buckets");
        }
        symbols = std::max<std::uint64_t>((*words)[1], 1);
        table("the hash table (DT_HASH)", DT_HASH, 8 + 4 * (std::uint64_t{(*words)[0]} + (*words)[1]));
    }
    if (const auto hash = entries->Find(DT_GNU_HASH)) {
        std::array<std::byte, 16> bytes{};
        const auto offset = FileOffset(segments, *hash, bytes.size());
        if (!offset || !read(*offset, bytes)) {
            return Outside(Table{"the GNU hash table (DT_GNU_HASH)", *hash, bytes.size()});
        }
        const std::uint32_t buckets = Load<std::uint32_t>(bytes, 0);
        const std::uint32_t bloomWords = Load<std::uint32_t>(bytes, 8);
        if (buckets == 0) {
            return std::string("the GNU hash table (DT_GNU_HASH) has no buckets");
        }
        if (bloomWords == 0) {
            return std::string("the GNU hash table (DT_GNU_HASH) has no Bloom filter words");
        }
        table("the GNU hash table (DT_GNU_HASH)", DT_GNU_HASH, 16 + 8 * std::uint64_t{bloomWords} + 4 * std::uint64_t{buckets});
    }
    table("the string table (DT_STRTAB)", DT_STRTAB, entries->Find(DT_STRSZ));
    table("the symbol table (DT_SYMTAB)", DT_SYMTAB, symbols * sizeof(Elf64_Sym));
    table("the symbol versions (DT_VERSYM)", DT_VERSYM, symbols * sizeof(Elf64_Versym));
    table("the version definitions (DT_VERDEF)", DT_VERDEF, sizeof(Elf64_Verdef));
    table("the version needs (DT_VERNEED)", DT_VERNEED, sizeof(Elf64_Verneed));
    table("the relocations (DT_RELA)", DT_RELA, entries->Find(DT_RELASZ));
    table("the relocations (DT_REL)", DT_REL, entries->Find(DT_RELSZ));
    table("the relocations (DT_RELR)", DT_RELR, entries->Find(DT_RELRSZ));
    table("the procedure linkage relocations (DT_JMPREL)", DT_JMPREL, entries->Find(DT_PLTRELSZ));
    table("the global offset table (DT_PLTGOT)", DT_PLTGOT, 8);
    table("the initialiser array (DT_INIT_ARRAY)", DT_INIT_ARRAY, entries->Find(DT_INIT_ARRAYSZ));
    table("the finaliser array (DT_FINI_ARRAY)", DT_FINI_ARRAY, entries->Find(DT_FINI_ARRAYSZ));
    table("the initialiser (DT_INIT)", DT_INIT, 1);
    table("the finaliser (DT_FINI)", DT_FINI, 1);
    for (const Table& pointed : tables) {
        if (pointed.size > 0 && !FileBacked(segments, pointed.address, pointed.size)) {
            return Outside(pointed);
        }
    }

    // Names are read up to their NUL: each starts inside the table, which
    // ends with a NUL.
    const auto strings = entries->Find(DT_STRTAB);
    const std::uint64_t stringsSize = entries->Find(DT_STRSZ).value_or(0);
    if (!strings) {
        return std::nullopt;
    }
    if (stringsSize == 0) {
        return std::string("the string table (DT_STRTAB) has no size (DT_STRSZ)");
    }
    std::array<std::byte, 1> last{};
    if (!read(*FileOffset(segments, *strings + stringsSize - 1, 1), last)) {
        return "its string table could not be read";
    }
    if (last[0] != std::byte{0}) {
        return std::string("the string table (DT_STRTAB) does not end with a NUL");
    }
    for (const Elf64_Dyn& entry : entries->entries) {
        const char* name = entry.d_tag == DT_NEEDED    ? "a needed library's name (DT_NEEDED)"
                           : entry.d_tag == DT_SONAME  ? "the library's own name (DT_SONAME)"
                           : entry.d_tag == DT_RPATH   ? "the run path (DT_RPATH)"
                           : entry.d_tag == DT_RUNPATH ? "the run path (DT_RUNPATH)"
                                                       : nullptr;
        if (name && entry.d_un.d_val >= stringsSize) {
            return std::string(name) + " at " + Count(entry.d_un.d_val) + " lies past the end of the " + Count(stringsSize) + "-byte string table";
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> FindElfDefect(std::uint64_t fileSize, const ReadBytes& read)
{
    std::array<std::byte, sizeof(Elf64_Ehdr)> headerBytes{};
    const std::span<std::byte> head = std::span(headerBytes).first(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, headerBytes.size())));
    if (!read(0, head)) {
        return "its first " + Count(head.size()) + " bytes could not be read";
    }
    if (head.size() < SELFMAG || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) {
        return "not an ELF file: it does not start with the ELF magic number";
    }
    if (head.size() < EI_NIDENT) {
        return Truncation("the ELF identification", 0, EI_NIDENT, fileSize);
    }
    // The class decides the header's size: check it before the size.
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, head.data(), EI_NIDENT);
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != kDataEncoding) {
        return HeaderDefect(header);
    }
    if (head.size() < headerBytes.size()) {
        return Truncation("the ELF header", 0, headerBytes.size(), fileSize);
    }
    header = Load<Elf64_Ehdr>(headerBytes, 0);
    if (auto defect = HeaderDefect(header)) {
        return defect;
    }

    std::vector<Elf64_Phdr> segments;
    if (auto defect = SegmentDefect(header, fileSize, read, segments)) {
        return defect;
    }
    if (auto defect = DynamicDefect(segments, read)) {
        return defect;
    }
    // The loader reads no section header, but a file cut short loses them first.
    if (header.e_shnum == 0) {
        return std::nullopt;
    }
    return Truncation("the section header table", header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), fileSize);
}

} // namespace Tarvex::Core::Details
