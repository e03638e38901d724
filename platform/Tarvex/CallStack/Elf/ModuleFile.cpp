// ModuleFile: opening a module's file safely, and the files mapped at
// addresses, from /proc/self/maps.
#include <Tarvex/CallStack/Elf/ModuleFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <cstring>
#include <string_view>

namespace Tarvex::Core::Details {
namespace {

template <class T>
bool Parse(std::string_view& text, T& value, int base, char end)
{
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || next == text.data() + text.size() || *next != end) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(next - text.data()) + 1);
    return true;
}

// One line of /proc/self/maps: "start-end perms offset major:minor inode path".
// Fills in the files of the addresses from next on that the line's mapping
// holds; returns false once no address is left.
bool ParseLine(std::string_view line, std::span<const std::uintptr_t> addresses, std::vector<std::optional<FileIdentity>>& files, std::size_t& next)
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    if (!Parse(line, start, 16, '-') || !Parse(line, end, 16, ' ') || line.size() < 5) {
        return next < addresses.size();
    }
    // The lines are in address order: an address below this mapping lies in none.
    while (next < addresses.size() && addresses[next] < start) {
        ++next;
    }
    line.remove_prefix(5);
    FileIdentity file;
    const bool parsed = Parse(line, file.offset, 16, ' ') && Parse(line, file.major, 16, ':') && Parse(line, file.minor, 16, ' ') && Parse(line, file.inode, 10, ' ');
    for (; next < addresses.size() && addresses[next] < end; ++next) {
        if (parsed) {
            files[next] = file;
        }
    }
    return next < addresses.size();
}

} // namespace

std::vector<std::optional<FileIdentity>> FilesMappedAt(std::span<const std::uintptr_t> addresses)
{
    std::vector<std::optional<FileIdentity>> files(addresses.size());
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return files;
    }
    // Read in blocks of a buffer of its own, up to the line of the last address.
    std::array<char, 8192> buffer;
    std::size_t kept = 0;
    std::size_t next = 0;
    bool more = !addresses.empty();
    while (more) {
        const ssize_t count = read(fd, buffer.data() + kept, buffer.size() - kept);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        std::string_view text(buffer.data(), kept + static_cast<std::size_t>(count));
        for (std::size_t newline; more && (newline = text.find('\n')) != std::string_view::npos; text.remove_prefix(newline + 1)) {
            more = ParseLine(text.substr(0, newline), addresses, files, next);
        }
        // A line longer than the buffer holds no address this module's can be.
        kept = text.size() < buffer.size() ? text.size() : 0;
        std::memmove(buffer.data(), text.data(), kept);
    }
    close(fd);
    return files;
}

std::optional<ModuleFile> ModuleFile::Open(const std::string& name, std::uintptr_t mapped)
{
    // A name that is no path, as the vDSO's, has no file behind it.
    if (!name.empty() && name.find('/') == std::string::npos) {
        return std::nullopt;
    }
    // Without blocking: a FIFO put in the module's place must not hold the caller.
    const int fd = open(name.empty() ? "/proc/self/exe" : name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    ModuleFile file(fd);
    struct stat status {};
    const std::optional<FileIdentity> mappedFile = FilesMappedAt(std::span(&mapped, 1)).front();
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !mappedFile || mappedFile->major != major(status.st_dev) ||
        mappedFile->minor != minor(status.st_dev) || mappedFile->inode != status.st_ino) {
        return std::nullopt;
    }
    file.m_identity = *mappedFile;
    return file;
}

ModuleFile::ModuleFile(ModuleFile&& other) noexcept
    : m_fd(other.m_fd)
    , m_identity(other.m_identity)
{
    other.m_fd = -1;
}

ModuleFile::~ModuleFile()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool ModuleFile::Read(std::uint64_t offset, void* out, std::size_t size) const
{
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            return false;
        }
        const ssize_t count = pread(m_fd, bytes, size, static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes += count;
        offset += static_cast<std::uint64_t>(count);
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace Tarvex::Core::Details
