// LineInfo: one libdwfl session per call for one module: the module reported
// at its load address, its ELF handed to libdwfl from the checked descriptor
// with ELF_C_READ (libelf then reads with pread), and no search for separate
// debug information (that would also load the debuginfod client).
#include <Tarvex/Elf/LineInfo.h>

#include <elfutils/libdw.h>
#include <dwarf.h>
#include <gelf.h>
#include <elfutils/libdwfl.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace Tarvex {
namespace {

// The module's ELF until libdwfl asks for it, and owns it from then on.
struct HandedElf {
    Elf* elf = nullptr;
};

int FindElf(Dwfl_Module*, void** userdata, const char*, Dwarf_Addr, char**, Elf** elf)
{
    auto& handed = *static_cast<HandedElf*>(*userdata);
    *elf = handed.elf;
    handed.elf = nullptr;
    return -1; // no descriptor for libdwfl to close: it stays ModuleFile's
}

int NoDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word, char**)
{
    return -1;
}

const Dwfl_Callbacks kCallbacks{FindElf, NoDebugInfo, nullptr, nullptr};

// Longest line program of one compile unit that is decoded (about 300,000
// rows); a unit with a longer one gives its addresses no line.
constexpr Dwarf_Word kMaxLineProgram = 1024 * 1024;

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

// The line table row of the address in the unit, when its program is within the bound.
Dwarf_Line* LineInUnit(Dwarf* dwarf, Dwarf_Die& unit, Dwarf_Addr address)
{
    return LineProgramWithinBound(dwarf, unit) ? dwarf_getsrc_die(&unit, address) : nullptr;
}

// The line table row of the address: its unit found through the table of
// address ranges, or in a build without one (clang emits none) as the unit
// whose ranges hold the address.
Dwarf_Line* LineAt(Dwfl_Module* module, Dwarf_Addr address)
{
    Dwarf_Addr bias = 0;
    Dwarf* dwarf = dwfl_module_getdwarf(module, &bias);
    if (dwarf == nullptr) {
        return nullptr;
    }
    Dwarf_Die unit;
    if (dwarf_addrdie(dwarf, address - bias, &unit) != nullptr) {
        return LineInUnit(dwarf, unit, address - bias);
    }
    Dwarf_Off offset = 0;
    Dwarf_Off next = 0;
    std::size_t headerSize = 0;
    while (dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
        if (dwarf_offdie(dwarf, offset + headerSize, &unit) != nullptr && dwarf_haspc(&unit, address - bias) > 0) {
            return LineInUnit(dwarf, unit, address - bias);
        }
        offset = next;
    }
    return nullptr;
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

} // namespace

std::vector<SourceLine> SourceLines(const ModuleFile& file, const ModuleRange& module, std::span<const std::uintptr_t> addresses)
{
    std::vector<SourceLine> lines(addresses.size());
    const std::lock_guard lock(LibdwMutex());
    static const bool initialised = elf_version(EV_CURRENT) != EV_NONE;
    HandedElf handed{initialised ? elf_begin(file.Descriptor(), ELF_C_READ, nullptr) : nullptr};
    const std::unique_ptr<Dwfl, decltype(&dwfl_end)> dwfl(handed.elf != nullptr ? dwfl_begin(&kCallbacks) : nullptr, dwfl_end);
    Dwfl_Module* reported = nullptr;
    if (dwfl) {
        dwfl_report_begin(dwfl.get());
        reported = dwfl_report_module(dwfl.get(), module.name.c_str(), module.start, module.end);
        dwfl_report_end(dwfl.get(), nullptr, nullptr);
    }
    void** userdata = nullptr;
    if (reported != nullptr && dwfl_module_info(reported, &userdata, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != nullptr) {
        *userdata = &handed;
        for (std::size_t index = 0; index < addresses.size(); ++index) {
            Dwarf_Line* found = LineAt(reported, addresses[index]);
            int line = 0;
            const char* source = found != nullptr && dwarf_lineno(found, &line) == 0 ? dwarf_linesrc(found, nullptr, nullptr) : nullptr;
            if (source != nullptr) {
                lines[index] = {source, line};
            }
        }
    }
    // libdwfl never asked for the ELF: it is still ours to end.
    if (handed.elf != nullptr) {
        elf_end(handed.elf);
    }
    return lines;
}

} // namespace Tarvex
