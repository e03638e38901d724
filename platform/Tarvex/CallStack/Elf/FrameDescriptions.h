// FrameDescriptions: the texts of return addresses of the running process,
// from the modules that hold them, reading only those modules' files.
#pragma once

#include <Tarvex/CallStack/Elf/ModuleFile.h>

#include <link.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Tarvex::Core::Details {

// The return addresses that lie in one module, and what tells that module
// apart from another one loaded at its place later.
struct DescribedModule {
    std::uintptr_t start = 0; // first loadable segment's first page
    std::uintptr_t end = 0;   // last loadable segment's end
    std::optional<ModuleFile> file; // the checked file; none when it could not be trusted
    std::string buildId;              // as mapped; empty when the module has none
    std::vector<std::size_t> indices; // of the addresses
};

struct Descriptions {
    std::vector<std::string> texts; // one per address
    std::vector<DescribedModule> modules;
};

// dl_iterate_phdr under a lock that fork waits for: a child would otherwise
// inherit the system loader's lock held by a thread it does not have.
int IterateModules(int (*callback)(dl_phdr_info*, std::size_t, void*), void* data);

// The build id of the module mapped with its first loadable segment's first
// page at each start, read from its notes in memory; empty where none is or
// where the module has no build id.
std::vector<std::string> BuildIdsAt(std::span<const std::uintptr_t> starts);

// For each return address, "function at file:line (module+0xoffset)": the
// demangled name of the function holding the call, from the module file's
// symbol tables, and the file and line from its debug information where it
// has some. A module whose file is not the one mapped gets "?? (module+0xoffset)".
// Keeps no memory: the caller caches what it wants to keep. Thread-safe.
Descriptions DescribeReturnAddresses(const std::vector<std::uintptr_t>& addresses);

} // namespace Tarvex::Core::Details
