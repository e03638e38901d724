// ModuleFile: the file of a module loaded in this process, opened without
// blocking and only when it is the very file mapped at the module's address,
// read with bounded preads into the caller's buffers (never mapped, so a file
// that shrinks meanwhile gives short reads, not SIGBUS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Tarvex::Core::Details {

// The file mapped at an address, as /proc/self/maps gives it: its device and
// inode, and the offset in the file of the mapping that holds the address.
struct FileIdentity {
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long long inode = 0;
    unsigned long long offset = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file mapped at each address, in one reading of the process's table of
// mappings; none where no file is mapped. The addresses are in ascending order.
std::vector<std::optional<FileIdentity>> FilesMappedAt(std::span<const std::uintptr_t> addresses);

class ModuleFile {
public:
    // The file named as the system loader names the module (empty for the
    // main program), when it is a regular file and the one mapped at the
    // address, which lies in the module's first loadable segment.
    static std::optional<ModuleFile> Open(const std::string& name, std::uintptr_t mapped);

    ModuleFile(ModuleFile&& other) noexcept;
    ModuleFile& operator=(ModuleFile&&) = delete;
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;
    ~ModuleFile();

    int Descriptor() const { return m_fd; }
    // The file mapped at the address given to Open, which is this file.
    const FileIdentity& Identity() const { return m_identity; }

    // Reads size bytes at the offset; false unless the file holds them all.
    bool Read(std::uint64_t offset, void* out, std::size_t size) const;

private:
    explicit ModuleFile(int fd)
        : m_fd(fd)
    {
    }

    int m_fd;
    FileIdentity m_identity;
};

} // namespace Tarvex::Core::Details
