// FindElfFileDefect: the ELF check of a plugin file on disk, opened without
// blocking and read with bounded preads.
#include <Tarvex/Core/Elf/ElfCheck.h>
#include <Tarvex/Core/Posix/RegularFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Tarvex::Core::Details {

std::optional<std::string> FindElfFileDefect(const ioPath& file)
{
    // O_NONBLOCK: a FIFO put in the file's place since it was looked at must
    // not block the open; fstat then tells what was opened.
    const int descriptor = ::open(file.native().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    const struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};

    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    if (auto defect = NotARegularFile(status.st_mode)) {
        return defect;
    }
    return FindElfDefect(static_cast<std::uint64_t>(status.st_size), [descriptor](std::uint64_t offset, std::span<std::byte> out) {
        while (!out.empty()) {
            const ssize_t count = ::pread(descriptor, out.data(), out.size(), static_cast<off_t>(offset));
            if (count < 0 && errno == EINTR) {
                continue;
            }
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
