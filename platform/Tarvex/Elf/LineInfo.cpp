// LineInfo: one libdwfl session per call for one module: the module reported
// at its load address, its ELF handed to libdwfl from the checked descriptor
// with ELF_C_READ (libelf then reads with pread), and no search for separate
// debug information (that would also load the debuginfod client).
#include <Tarvex/Elf/LineInfo.h>

#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <pthread.h>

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

// The line table row of the address: through the table of address ranges, or
// in a build without one (clang emits none) through the unit whose ranges
// hold the address.
Dwarf_Line* LineAt(Dwfl_Module* module, Dwarf_Addr address)
{
    Dwarf_Addr bias = 0;
    if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
        return dwfl_dwarf_line(line, &bias);
    }
    Dwarf* dwarf = dwfl_module_getdwarf(module, &bias);
    Dwarf_Off offset = 0;
    Dwarf_Off next = 0;
    std::size_t headerSize = 0;
    while (dwarf != nullptr && dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die unit;
        if (dwarf_offdie(dwarf, offset + headerSize, &unit) != nullptr && dwarf_haspc(&unit, address - bias) > 0) {
            return dwarf_getsrc_die(&unit, address - bias);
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
    static const bool forkSafe = pthread_atfork([] { mutex.lock(); }, [] { mutex.unlock(); }, [] { new (&mutex) std::mutex; }) == 0;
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
