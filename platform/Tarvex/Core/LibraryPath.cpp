// GetLibraryPath, GetPlatformModuleName, GetModuleFile and FindModuleFolder:
// the default plugin folder, the file name of a module on this platform, its
// path, and the folder of the plugin path it is found in. The
// per-system parts are in Posix/LibraryPath.inc and Windows/LibraryPath.inc.
#include <Tarvex/Core/BaseName.h>
#include <Tarvex/Core/PluginLoader.h>

#if defined(_WIN32)
#include "Windows/LibraryPath.inc"
#else
#include "Posix/LibraryPath.inc"
#endif

#include <boost/throw_exception.hpp>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Tarvex::Core {

ioPath GetLibraryPath(SysPaths path)
{
    if (path != SysPaths::ModuleFolder) {
        boost::throw_exception(std::invalid_argument("Unknown SysPaths value " + std::to_string(static_cast<int>(path))), BOOST_CURRENT_LOCATION);
    }
    // An object of TarvexPlatform itself, to find that library's file.
    static const char anchor = 0;
    const std::optional<std::filesystem::path> file = FileOfModuleAt(&anchor);
    if (!file) {
        boost::throw_exception(std::runtime_error("The file of the TarvexPlatform library cannot be determined"), BOOST_CURRENT_LOCATION);
    }
    // The system's loader may name the library through its run path
    // ("bin/../lib"): the folder as it is on disk, symbolic links resolved.
    std::error_code error;
    const std::filesystem::path library = std::filesystem::weakly_canonical(*file, error);
    return ioPath(PluginFolderOf((error ? *file : library).parent_path()));
}

ioPath GetPlatformModuleName(const ioPath& baseName)
{
    const std::string name = baseName.string();
    CheckBaseName(name);
    return ioPath(ModuleFileName(name));
}

ioPath GetModuleFile(const ioPath& pluginDir, const std::string& name)
{
    return (pluginDir.empty() ? GetLibraryPath(SysPaths::ModuleFolder) : pluginDir) / GetPlatformModuleName(ioPath(name));
}

ioPath FindModuleFolder(const std::vector<ioPath>& pluginPath, const ioPath& pluginDir, const std::string& name)
{
    const ioPath file = GetPlatformModuleName(ioPath(name));
    for (const ioPath& folder : pluginPath) {
        std::error_code error;
        // Not followed: a dangling link is found, and refused by the load.
        if (std::filesystem::exists(std::filesystem::symlink_status((folder / file).native(), error))) {
            return folder;
        }
    }
    return pluginDir;
}

} // namespace Tarvex::Core
