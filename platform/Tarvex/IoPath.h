#pragma once

// ioPath: the file-system path class of the host platform.

#include <Tarvex/PlatformExport.h>

#include <filesystem>
#include <string>

namespace Tarvex {

// File-system path of the host platform, a thin wrapper over std::filesystem.
class TARVEX_PLATFORM_EXPORT ioPath {
public:
    ioPath() = default;
    explicit ioPath(const char* path);
    explicit ioPath(const std::string& path);
    explicit ioPath(std::filesystem::path path);

    ioPath operator/(const ioPath& other) const;
    bool empty() const;

    std::string string() const;
    const std::filesystem::path& native() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace Tarvex
