// ModuleFile: the file of a module loaded in this process, opened without
// blocking and only when it is the very file mapped at the module's address,
// read with bounded preads into the caller's buffers (never mapped, so a file
// that shrinks meanwhile gives short reads, not SIGBUS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Tarvex {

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

    // Reads size bytes at the offset; false unless the file holds them all.
    bool Read(std::uint64_t offset, void* out, std::size_t size) const;

private:
    explicit ModuleFile(int fd)
        : m_fd(fd)
    {
    }

    int m_fd;
};

} // namespace Tarvex
