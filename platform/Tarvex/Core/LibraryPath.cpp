// GetLibraryPath, GetPlatformModuleName and GetModuleFile: the default plugin
// folder, the file name of a module on this platform and its path. The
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

} // namespace Tarvex::Core
