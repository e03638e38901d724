// LineInfo: the compile units the addresses fall in are found through
// .debug_aranges and read one by one; libdw then reads an image in memory
// holding those units and the sections their line tables refer to, so that
// neither the other units nor the large sections of names and locations are
// read. A module without that table (clang emits none), or with its units
// compressed, gets an image with all its units, found by their own ranges.
#include <Tarvex/CallStack/Elf/LineInfo.h>

#include <Tarvex/CallStack/Elf/DebugImage.h>

#include <elfutils/libdw.h>
#include <dwarf.h>
#include <gelf.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

namespace Tarvex::Core::Details {
namespace {

// Longest line program of one compile unit that is decoded (about 300,000
// rows); a unit with a longer one gives its addresses no line.
constexpr Dwarf_Word kMaxLineProgram = 1024 * 1024;

// Bytes read of each unit after its length: its header and its first entry,
// which a compiler keeps far shorter.
constexpr std::uint64_t kUnitStart = 16 * 1024;
// What the line tables of the units refer to, copied whole.
constexpr std::array kLineSections{".debug_abbrev", ".debug_line", ".debug_line_str", ".debug_str_offsets", ".debug_addr"};
// What the units' own ranges need, and the names of units older than DWARF 5,
// whose compilation folder, the first folder of their line table, is there.
constexpr std::array kUnitSections{".debug_str", ".debug_rnglists", ".debug_ranges"};

template <class T>
T Get(const char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// An address range of the module's code and the offset in .debug_info of the
// unit that holds it.
struct UnitRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t unit = 0;
};

// The ranges of a .debug_aranges section's contents, by their start. Sets of
// another address size or with segments are left out.
std::vector<UnitRange> ParseRanges(const std::string& table)
{
    std::vector<UnitRange> ranges;
    for (std::size_t set = 0; table.size() - set >= 4;) {
        std::uint64_t length = Get<std::uint32_t>(table.data() + set);
        std::size_t header = 4;
        std::size_t offsetSize = 4;
        if (length == 0xffffffff && table.size() - set >= 12) {
            length = Get<std::uint64_t>(table.data() + set + 4);
            header = 12;
            offsetSize = 8;
        }
        // The version, the unit's offset, the address and segment sizes.
        if (length > table.size() - set - header || length < 2 + offsetSize + 2) {
            break;
        }
        const std::size_t end = set + header + length;
        const char* fields = table.data() + set + header + 2;
        const std::uint64_t unit = offsetSize == 4 ? Get<std::uint32_t>(fields) : Get<std::uint64_t>(fields);
        const auto addressSize = static_cast<unsigned char>(fields[offsetSize]);
        const auto segmentSize = static_cast<unsigned char>(fields[offsetSize + 1]);
        if (addressSize == sizeof(std::uintptr_t) && segmentSize == 0) {
            // The pairs of address and length start at a multiple of their size.
            constexpr std::size_t kPair = 2 * sizeof(std::uintptr_t);
            for (std::size_t at = set + (header + 2 + offsetSize + 2 + kPair - 1) / kPair * kPair; at <= end && end - at >= kPair; at += kPair) {
                const auto start = Get<std::uintptr_t>(table.data() + at);
                const auto size = Get<std::uintptr_t>(table.data() + at + sizeof(std::uintptr_t));
                if (start == 0 && size == 0) {
                    break;
                }
                if (size != 0 && start + size > start) {
                    ranges.push_back({start, start + size, unit});
                }
            }
        }
        set = end;
    }
    std::sort(ranges.begin(), ranges.end(), [](const UnitRange& left, const UnitRange& right) { return left.start < right.start; });
    return ranges;
}

// The unit of .debug_info that holds the address; none when no range does.
std::optional<std::uint64_t> UnitAt(const std::vector<UnitRange>& ranges, std::uint64_t address)
{
    auto range = std::upper_bound(ranges.begin(), ranges.end(), address, [](std::uint64_t value, const UnitRange& range) { return value < range.start; });
    // Ranges may overlap: the nearest ones below are tried.
    for (int tried = 0; range != ranges.begin() && tried < 8; ++tried) {
        if (address < (--range)->end) {
            return range->unit;
        }
    }
    return std::nullopt;
}

// The start of the unit at the offset in .debug_info, as a unit of its own:
// what line lookups read of a unit is its first entry, which describes the
// unit, so the rest is left out and the unit's length made to say so. Empty
// when the section does not hold the unit's header.
std::string ReadUnit(const ModuleFile& file, const ElfW(Shdr)& info, std::uint64_t offset)
{
    std::uint32_t length = 0;
    if (offset > info.sh_size || info.sh_size - offset < sizeof(length) || !file.Read(info.sh_offset + offset, &length, sizeof(length))) {
        return {};
    }
    // The 64-bit form gives its length after 0xffffffff.
    const std::size_t lengthSize = length == 0xffffffff ? 12 : 4;
    std::uint64_t size = length;
    if (lengthSize == 12 && (info.sh_size - offset < 12 || !file.Read(info.sh_offset + offset + 4, &size, sizeof(size)))) {
        return {};
    }
    size = std::min<std::uint64_t>(size, kUnitStart);
    std::string unit(size <= info.sh_size - offset - lengthSize ? lengthSize + size : 0, '\0');
    if (unit.empty() || !file.Read(info.sh_offset + offset, unit.data(), unit.size())) {
        return {};
    }
    if (lengthSize == 12) {
        std::memcpy(unit.data() + 4, &size, sizeof(size));
    } else {
        length = static_cast<std::uint32_t>(size);
        std::memcpy(unit.data(), &length, sizeof(length));
    }
    return unit;
}

// The DWARF version of a unit read by ReadUnit.
unsigned Version(const std::string& unit)
{
    const std::size_t at = Get<std::uint32_t>(unit.data()) == 0xffffffff ? 12 : 4;
    return unit.size() >= at + 2 ? Get<std::uint16_t>(unit.data() + at) : 0;
}

// Whether the unit's line program stays within the bound. Reads the length
// that opens the program from .debug_line as libdw holds it.
bool LineProgramWithinBound(Dwarf* dwarf, Dwarf_Die& unit)
{
    Dwarf_Attribute attribute;
    Dwarf_Word offset = 0;
    Elf* elf = dwarf_getelf(dwarf);
    std::size_t namesIndex = 0;
    if (dwarf_attr(&unit, DW_AT_stmt_list, &attribute) == nullptr || dwarf_formudata(&attribute, &offset) != 0 || elf == nullptr ||
        elf_getshdrstrndx(elf, &namesIndex) != 0) {
        return false;
    }
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr; section = elf_nextscn(elf, section)) {
        GElf_Shdr header;
        const char* name = gelf_getshdr(section, &header) != nullptr ? elf_strptr(elf, namesIndex, header.sh_name) : nullptr;
        if (name == nullptr || std::strcmp(name, ".debug_line") != 0) {
            continue;
        }
        // elf_getdata hands over what libdw read already.
        const Elf_Data* data = elf_getdata(section, nullptr);
        std::uint32_t length = 0;
        if (data == nullptr || offset > data->d_size || data->d_size - offset < sizeof(length)) {
            return false;
        }
        std::memcpy(&length, static_cast<const char*>(data->d_buf) + offset, sizeof(length));
        // 0xffffffff opens the 64-bit form, whose length is larger still.
        return length <= kMaxLineProgram;
    }
    return false;
}

// The units of the image, in order.
std::vector<Dwarf_Die> Units(Dwarf* dwarf)
{
    std::vector<Dwarf_Die> units;
    Dwarf_Off offset = 0;
    Dwarf_Off next = 0;
    std::size_t headerSize = 0;
    for (Dwarf_Die unit; dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0; offset = next) {
        if (dwarf_offdie(dwarf, offset + headerSize, &unit) != nullptr) {
            units.push_back(unit);
        }
    }
    return units;
}

std::mutex& LibdwMutex()
{
    // Never destroyed, as captures may still run while the process exits.
    static std::mutex& mutex = *new std::mutex;
    // Held across fork, so that the child never inherits it locked by a
    // thread it does not have; the child's copy is made anew.
    static const bool forkSafe =
        pthread_atfork([] { LibdwMutex().lock(); }, [] { LibdwMutex().unlock(); }, [] { new (&LibdwMutex()) std::mutex; }) == 0;
    (void)forkSafe;
    return mutex;
}

// The image of what the lines of the addresses need. units[i] is the index,
// among the image's units, of the one that holds addresses[i]; none when no
// unit does, or when the image has all units, to be searched by their ranges.
struct LineImage {
    DebugImage image;
    std::vector<std::optional<std::size_t>> units;
    bool allUnits = false;
};

// Adds the units that hold the addresses, found through .debug_aranges;
// false when the module has no usable table, or compressed units.
bool AddUnitsOf(const ModuleFile& file, const Sections& sections, std::span<const std::uintptr_t> addresses, LineImage& made, bool& oldUnits)
{
    const ElfW(Shdr)* info = sections.Find(".debug_info");
    const ElfW(Shdr)* table = sections.Find(".debug_aranges");
    if (table == nullptr || ((info->sh_flags | table->sh_flags) & SHF_COMPRESSED) != 0) {
        return false;
    }
    std::string contents(table->sh_size, '\0');
    if (!file.Read(table->sh_offset, contents.data(), contents.size())) {
        return false;
    }
    const std::vector<UnitRange> ranges = ParseRanges(contents);
    std::vector<std::uint64_t> offsets;
    std::string units;
    for (const std::uintptr_t address : addresses) {
        const std::optional<std::uint64_t> offset = UnitAt(ranges, address);
        const auto known = std::find(offsets.begin(), offsets.end(), offset.value_or(0));
        if (!offset || known != offsets.end()) {
            made.units.push_back(offset ? std::optional(static_cast<std::size_t>(known - offsets.begin())) : std::nullopt);
            continue;
        }
        const std::string unit = ReadUnit(file, *info, *offset);
        made.units.push_back(unit.empty() ? std::nullopt : std::optional(offsets.size()));
        if (!unit.empty()) {
            offsets.push_back(*offset);
            units += unit;
            oldUnits = oldUnits || Version(unit) < 5;
        }
    }
    made.image.Add(".debug_info", *info, std::move(units));
    return true;
}

LineImage MakeImage(const ModuleFile& file, const Sections& sections, std::span<const std::uintptr_t> addresses)
{
    LineImage made{DebugImage(sections.file), {}, false};
    bool oldUnits = false;
    made.allUnits = !AddUnitsOf(file, sections, addresses, made, oldUnits);
    if (made.allUnits) {
        made.units.assign(addresses.size(), std::nullopt);
        made.image.AddFromFile(".debug_info", *sections.Find(".debug_info"));
    }
    for (const char* name : kLineSections) {
        if (const ElfW(Shdr)* section = sections.Find(name)) {
            made.image.AddFromFile(name, *section);
        }
    }
    for (const char* name : kUnitSections) {
        if (const ElfW(Shdr)* section = made.allUnits || oldUnits ? sections.Find(name) : nullptr) {
            made.image.AddFromFile(name, *section);
        }
    }
    return made;
}

// The line table row of the address in the unit, when its program is within the bound.
Dwarf_Line* LineInUnit(Dwarf* dwarf, Dwarf_Die& unit, Dwarf_Addr address)
{
    return LineProgramWithinBound(dwarf, unit) ? dwarf_getsrc_die(&unit, address) : nullptr;
}

// The line table row of the address: in its unit, or in the unit whose ranges
// hold it when the image has all units.
Dwarf_Line* LineAt(Dwarf* dwarf, std::vector<Dwarf_Die>& units, std::optional<std::size_t> unit, bool allUnits, Dwarf_Addr address)
{
    if (!allUnits) {
        return unit && *unit < units.size() ? LineInUnit(dwarf, units[*unit], address) : nullptr;
    }
    const auto found = std::find_if(units.begin(), units.end(), [&](Dwarf_Die& candidate) { return dwarf_haspc(&candidate, address) > 0; });
    return found != units.end() ? LineInUnit(dwarf, *found, address) : nullptr;
}

} // namespace

std::vector<SourceLine> SourceLines(const ModuleFile& file, const Sections& sections, std::span<const std::uintptr_t> addresses)
{
    std::vector<SourceLine> lines(addresses.size());
    if (sections.Find(".debug_info") == nullptr) {
        return lines;
    }
    LineImage made = MakeImage(file, sections, addresses);
    // No unit holds any of the addresses: nothing for libdw to read.
    const bool anyUnit = made.allUnits || std::any_of(made.units.begin(), made.units.end(), [](const auto& unit) { return unit.has_value(); });
    if (!anyUnit || !made.image.Build(file)) {
        return lines;
    }
    const std::lock_guard lock(LibdwMutex());
    static const bool initialised = elf_version(EV_CURRENT) != EV_NONE;
    const std::unique_ptr<Elf, decltype(&elf_end)> elf(initialised ? elf_memory(made.image.Data(), made.image.Size()) : nullptr, elf_end);
    const std::unique_ptr<Dwarf, decltype(&dwarf_end)> dwarf(elf ? dwarf_begin_elf(elf.get(), DWARF_C_READ, nullptr) : nullptr, dwarf_end);
    if (!dwarf) {
        return lines;
    }
    std::vector<Dwarf_Die> units = Units(dwarf.get());
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        Dwarf_Line* found = LineAt(dwarf.get(), units, made.units[index], made.allUnits, addresses[index]);
        int line = 0;
        const char* source = found != nullptr && dwarf_lineno(found, &line) == 0 ? dwarf_linesrc(found, nullptr, nullptr) : nullptr;
        if (source != nullptr) {
            lines[index] = {source, line};
        }
    }
    return lines;
}

} // namespace Tarvex::Core::Details
