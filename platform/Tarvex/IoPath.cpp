// ioPath: the host's path class over std::filesystem::path.
#include <Tarvex/IoPath.h>

#include <utility>

namespace Tarvex {

// Every operation here forwards to the wrapped standard path and follows its rules.
ioPath::ioPath(const char* path) : m_path(path) {}

ioPath::ioPath(const std::string& path) : m_path(path) {}

ioPath::ioPath(std::filesystem::path path) : m_path(std::move(path)) {}

ioPath ioPath::operator/(const ioPath& other) const
{
    // An absolute other replaces this path: on POSIX, "a" / "/b" gives "/b", not "a/b".
    return ioPath(m_path / other.m_path);
}

bool ioPath::empty() const
{
    return m_path.empty();
}

std::string ioPath::string() const
{
    return m_path.string();
}

} // namespace Tarvex
