#pragma once

// ioPath: the file-system path class of the host platform.

#include <Tarvex/PlatformExport.h>

#include <filesystem>
#include <string>

namespace Tarvex {

// File-system path of the host platform, a thin wrapper over std::filesystem.
// A value type: one object is safe to read from several threads at once.
class TARVEX_PLATFORM_EXPORT ioPath {
public:
    ioPath() = default;
    // The path as written, in the native encoding; nothing is checked on disk.
    explicit ioPath(const char* path);
    // The path as written, in the native encoding.
    explicit ioPath(const std::string& path);
    // Takes the path over.
    explicit ioPath(std::filesystem::path path);

    // This path with other appended, as std::filesystem::path::operator/.
    ioPath operator/(const ioPath& other) const;
    // True for the empty path.
    bool empty() const;

    // The path in the native narrow encoding.
    std::string string() const;
    // The wrapped path, valid as long as this object.
    const std::filesystem::path& native() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace Tarvex
