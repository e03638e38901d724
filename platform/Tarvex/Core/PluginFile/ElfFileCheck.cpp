// FindElfDescriptorDefect: the ELF check of an open plugin file, read with
// bounded preads.
#include <Tarvex/Core/PluginFile/ElfCheck.h>
#include <Tarvex/Core/Posix/RegularFile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Tarvex::Core::Details {

// Passes the size that fstat gives to FindElfDefect, with a callback that reads through pread, so
// the descriptor's own file position stays where it was.
std::optional<std::string> FindElfDescriptorDefect(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return std::string("it could not be looked at: ") + std::strerror(errno);
    }
    if (auto defect = NotARegularFile(status.st_mode)) {
        return defect;
    }
    return FindElfDefect(static_cast<std::uint64_t>(status.st_size), [descriptor](std::uint64_t offset, std::span<std::byte> out) {
        // pread may return fewer bytes than asked: 40 of 64 leaves 24 to read at offset + 40. An
        // empty span succeeds without a read.
        while (!out.empty()) {
            const ssize_t count = ::pread(descriptor, out.data(), out.size(), static_cast<off_t>(offset));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            // Zero means end of file, as when the file shrank after fstat; retrying it would loop
            // forever.
            if (count <= 0) {
                return false;
            }
            out = out.subspan(static_cast<std::size_t>(count));
            offset += static_cast<std::uint64_t>(count);
        }
        return true;
    });
}

} // namespace Tarvex::Core::Details
