// The check of a plugin file's bytes: its ELF header, program headers and the
// extent of its section header table, done before dlopen, which maps segments
// without checking that the file holds them.
#include <Tarvex/Core/Elf/ElfCheck.h>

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

// Whether [address, address + size) lies in the part of a loadable segment
// that the file fills (not in the zero-filled tail beyond p_filesz).
bool FileBacked(const std::vector<Elf64_Phdr>& segments, std::uint64_t address, std::uint64_t size)
{
    return std::any_of(segments.begin(), segments.end(), [&](const Elf64_Phdr& load) {
        return load.p_type == PT_LOAD && address >= load.p_vaddr && address - load.p_vaddr < load.p_filesz &&
               size <= load.p_filesz - (address - load.p_vaddr);
    });
}

std::string Hex(std::uint64_t value)
{
    std::ostringstream stream;
    stream << "0x" << std::hex << value;
    return stream.str();
}

// What is wrong with the program headers: a loadable segment not wholly in
// the file, or a dynamic section or unwind table outside the file-backed part
// of every loadable segment.
std::optional<std::string> SegmentDefect(const Elf64_Ehdr& header, std::uint64_t fileSize, const ReadBytes& read)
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
    std::vector<Elf64_Phdr> segments;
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

    if (auto defect = SegmentDefect(header, fileSize, read)) {
        return defect;
    }
    // The loader reads no section header, but a file cut short loses them first.
    if (header.e_shnum == 0) {
        return std::nullopt;
    }
    return Truncation("the section header table", header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), fileSize);
}

} // namespace Tarvex::Core::Details
