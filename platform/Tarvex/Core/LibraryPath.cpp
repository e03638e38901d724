// GetLibraryPath and GetPlatformModuleName: the default plugin folder and the
// file name of a module on this platform.
#include <Tarvex/Core/BaseName.h>
#include <Tarvex/Core/PluginLoader.h>

#include <boost/throw_exception.hpp>

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Tarvex::Core {
namespace {

// File of the shared library this function is part of, TarvexPlatform itself.
std::filesystem::path PlatformLibraryFile()
{
    static const char anchor = 0;
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, reinterpret_cast<LPCWSTR>(&anchor), &module)) {
        wchar_t file[MAX_PATH];
        const DWORD length = GetModuleFileNameW(module, file, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            return std::filesystem::path(file, file + length);
        }
    }
#else
    Dl_info info{};
    if (dladdr(&anchor, &info) != 0 && info.dli_fname) {
        return std::filesystem::absolute(info.dli_fname);
    }
#endif
    boost::throw_exception(std::runtime_error("The file of the TarvexPlatform library cannot be determined"), BOOST_CURRENT_LOCATION);
}

} // namespace

ioPath GetLibraryPath(SysPaths path)
{
    if (path != SysPaths::ModuleFolder) {
        boost::throw_exception(std::invalid_argument("Unknown SysPaths value " + std::to_string(static_cast<int>(path))), BOOST_CURRENT_LOCATION);
    }
    const std::filesystem::path folder = PlatformLibraryFile().parent_path();
#if defined(_WIN32)
    return ioPath(folder.parent_path() / "lib" / "tarvex" / "plugins");
#else
    return ioPath(folder / "tarvex" / "plugins");
#endif
}

ioPath GetPlatformModuleName(const ioPath& baseName)
{
    const std::string name = baseName.string();
    CheckBaseName(name);
#if defined(_WIN32)
    return ioPath(name + ".dll");
#elif defined(__APPLE__)
    return ioPath("lib" + name + ".dylib");
#else
    return ioPath("lib" + name + ".so");
#endif
}

} // namespace Tarvex::Core
