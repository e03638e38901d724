// FrameDescriptions: groups the addresses by module, then describes each
// module's addresses from its checked file: names from its symbol tables,
// lines through libdw.
#include <Tarvex/CallStack/Elf/FrameDescriptions.h>

#include <Tarvex/CallStack/FrameText.h>
#include <Tarvex/CallStack/Elf/Demangle.h>
#include <Tarvex/CallStack/Elf/LineInfo.h>
#include <Tarvex/CallStack/Elf/ModuleFile.h>
#include <Tarvex/CallStack/Elf/Sections.h>
#include <Tarvex/CallStack/Elf/SymbolTable.h>

#include <link.h>
#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <shared_mutex>
#include <system_error>

namespace Tarvex::Core::Details {
namespace {

// A module open in the process and the addresses asked about that lie in it.
struct Module {
    std::string file;
    std::uintptr_t bias = 0;
    std::uintptr_t start = std::numeric_limits<std::uintptr_t>::max(); // first loadable segment's first page
    std::uintptr_t end = 0;
    std::vector<std::size_t> indices;
    std::string buildId;
};

// The first page of the module's first loadable segment.
std::uintptr_t FirstPage(const dl_phdr_info& info)
{
    std::uintptr_t start = std::numeric_limits<std::uintptr_t>::max();
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
            start = std::min(start, info.dlpi_addr + (segment.p_vaddr & ~(segment.p_align - 1)));
        }
    }
    return start;
}

// Whether the segment lies in the part of a readable loadable segment that
// the module file fills, so that reading it touches only mapped memory.
bool Mapped(const dl_phdr_info& info, const ElfW(Phdr)& segment)
{
    return std::any_of(info.dlpi_phdr, info.dlpi_phdr + info.dlpi_phnum, [&segment](const ElfW(Phdr)& load) {
        return load.p_type == PT_LOAD && (load.p_flags & PF_R) != 0 && segment.p_vaddr >= load.p_vaddr && segment.p_memsz <= load.p_filesz &&
               segment.p_vaddr - load.p_vaddr <= load.p_filesz - segment.p_memsz;
    });
}

// The module's GNU build id, from the notes the system loader mapped; called
// while the module list is walked, so that the module stays mapped meanwhile.
std::string BuildId(const dl_phdr_info& info)
{
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[i];
        if (segment.p_type != PT_NOTE || !Mapped(info, segment)) {
            continue;
        }
        const auto* notes = reinterpret_cast<const char*>(info.dlpi_addr + segment.p_vaddr);
        // Each note: its header, then its name and its contents, each padded to 4 bytes.
        for (std::size_t at = 0; segment.p_memsz - at >= sizeof(ElfW(Nhdr));) {
            ElfW(Nhdr) note;
            std::memcpy(&note, notes + at, sizeof(note));
            const std::size_t name = (std::size_t{note.n_namesz} + 3) / 4 * 4;
            const std::size_t contents = (std::size_t{note.n_descsz} + 3) / 4 * 4;
            at += sizeof(note);
            if (name > segment.p_memsz - at || contents > segment.p_memsz - at - name) {
                break;
            }
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(notes + at, "GNU", 4) == 0) {
                return std::string(notes + at + name, note.n_descsz);
            }
            at += name + contents;
        }
    }
    return {};
}

// Groups the addresses by the module whose loadable segments hold their calls.
std::vector<Module> FindModules(const std::vector<std::uintptr_t>& addresses)
{
    struct Search {
        const std::vector<std::uintptr_t>& addresses;
        std::vector<bool> placed;
        std::vector<Module> modules;
    } search{addresses, std::vector<bool>(addresses.size()), {}};
    IterateModules(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& search = *static_cast<Search*>(data);
            Module module{{}, info->dlpi_addr, FirstPage(*info), 0, {}, {}};
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) {
                    continue;
                }
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                module.end = std::max(module.end, start + segment.p_memsz);
                for (std::size_t index = 0; index < search.addresses.size(); ++index) {
                    const std::uintptr_t call = search.addresses[index] - 1;
                    if (!search.placed[index] && call >= start && call - start < segment.p_memsz) {
                        search.placed[index] = true;
                        module.indices.push_back(index);
                    }
                }
            }
            if (!module.indices.empty()) {
                // Only the names of modules the stack runs in are read: a module
                // that another thread is opening right now holds none of its
                // calls, and its name is still being written.
                module.file = info->dlpi_name != nullptr ? info->dlpi_name : "";
                module.buildId = BuildId(*info);
                search.modules.push_back(std::move(module));
            }
            return 0;
        },
        &search);
    return std::move(search.modules);
}

// The module's file name; the main program appears without a name, and a
// module that DyLib loaded through its descriptor as /proc/self/fd/N.
std::string ShownName(const std::string& file)
{
    std::error_code error;
    const std::filesystem::path path = file.empty()                        ? std::filesystem::read_symlink("/proc/self/exe", error)
                                       : file.starts_with("/proc/self/fd/") ? std::filesystem::read_symlink(file, error)
                                                                            : std::filesystem::path(file);
    return path.filename().string();
}

// Describes the addresses of one module, reading its file once; readLines
// is set when libdw decoded line tables of it.
DescribedModule DescribeModule(const Module& module, const std::vector<std::uintptr_t>& addresses, std::vector<std::string>& texts, bool& readLines)
{
    const std::string shown = ShownName(module.file);
    std::vector<std::uintptr_t> calls;
    for (const std::size_t index : module.indices) {
        calls.push_back(addresses[index] - 1);
    }
    std::vector<SymbolName> functions(calls.size());
    std::vector<SourceLine> lines(calls.size());
    DescribedModule described{module.start, module.end, ModuleFile::Open(module.file, module.start), module.buildId, module.indices};
    const std::optional<ModuleFile>& file = described.file;
    if (file) {
        std::vector<std::uintptr_t> offsets;
        for (const std::uintptr_t call : calls) {
            offsets.push_back(call - module.bias);
        }
        if (const std::optional<Sections> sections = ReadSections(*file)) {
            functions = FunctionsAt(*file, *sections, offsets);
            if (sections->lineTable) {
                lines = SourceLines(*file, *sections, offsets);
                readLines = true;
            }
        }
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::size_t index = module.indices[i];
        texts[index] = FrameText({std::move(functions[i]), std::move(lines[i].file), lines[i].line, shown, addresses[index] - module.bias}, Demangle);
    }
    return described;
}

std::shared_mutex& IterationMutex()
{
    // Never destroyed, as captures may still run while the process exits.
    static std::shared_mutex& mutex = *new std::shared_mutex;
    // The child's copy is made anew, as its thread is not the one that holds it.
    static const bool forkSafe = pthread_atfork([] { IterationMutex().lock(); }, [] { IterationMutex().unlock(); },
                                                [] { new (&IterationMutex()) std::shared_mutex; }) == 0;
    (void)forkSafe;
    return mutex;
}

} // namespace

int IterateModules(int (*callback)(dl_phdr_info*, std::size_t, void*), void* data)
{
    const std::shared_lock lock(IterationMutex());
    return dl_iterate_phdr(callback, data);
}

std::vector<std::string> BuildIdsAt(std::span<const std::uintptr_t> starts)
{
    struct Search {
        std::span<const std::uintptr_t> starts;
        std::vector<std::string> ids;
    } search{starts, std::vector<std::string>(starts.size())};
    IterateModules(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& search = *static_cast<Search*>(data);
            const auto found = std::find(search.starts.begin(), search.starts.end(), FirstPage(*info));
            if (found != search.starts.end()) {
                search.ids[static_cast<std::size_t>(found - search.starts.begin())] = BuildId(*info);
            }
            return 0;
        },
        &search);
    return std::move(search.ids);
}

Descriptions DescribeReturnAddresses(const std::vector<std::uintptr_t>& addresses)
{
    Descriptions descriptions{std::vector<std::string>(addresses.size()), {}};
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        descriptions.texts[index] = FrameText({{}, {}, 0, {}, addresses[index]}, Demangle);
    }
    bool readLines = false;
    for (const Module& module : FindModules(addresses)) {
        descriptions.modules.push_back(DescribeModule(module, addresses, descriptions.texts, readLines));
    }
    // The decoded line tables leave freed memory that malloc would otherwise
    // keep; frames seen before describe nothing and come without this.
    if (readLines) {
        malloc_trim(0);
    }
    return descriptions;
}

} // namespace Tarvex::Core::Details
