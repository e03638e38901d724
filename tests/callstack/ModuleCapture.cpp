// Opens a fixture module of the call-stack tests and captures a stack inside it.
#include "callstack/ModuleCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace Tarvex::Testing {
namespace {

using Capture = void (*)(std::string&);

} // namespace

// The process id keeps test processes that run at the same time apart. Within one process, two
// objects given the same name share one folder, and the first to be destroyed removes it for both.
TempFolder::TempFolder(const std::string& name)
#if defined(_WIN32)
    : m_path(std::filesystem::temp_directory_path() / (name + '-' + std::to_string(GetCurrentProcessId())))
#else
    : m_path(std::filesystem::temp_directory_path() / (name + '-' + std::to_string(::getpid())))
#endif
{
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder()
{
    // The overload with an error code reports a failed removal instead of throwing, since an
    // exception leaving a destructor would end the test program.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

#if defined(_WIN32)
bool IsOpen(const char* file)
{
    return GetModuleHandleW(std::filesystem::path(file).make_preferred().c_str()) != nullptr;
}

ModuleCapture CaptureInModule(const std::filesystem::path& file, bool close)
{
    const HMODULE module = LoadLibraryW(std::filesystem::path(file).make_preferred().c_str());
    const auto capture = module ? reinterpret_cast<Capture>(reinterpret_cast<void*>(GetProcAddress(module, "CaptureInLateModule"))) : nullptr;
    if (capture == nullptr) {
        const std::u8string name = file.u8string();
        ADD_FAILURE() << "cannot open " << std::string(name.begin(), name.end()) << " or find its CaptureInLateModule: " << GetLastError();
        return {};
    }
    ModuleCapture result{{}, module};
    // The captured function's code lies in the module, so the call has to come before FreeLibrary.
    // After a close, the base in the result is only a number to compare with, no longer memory to
    // read.
    capture(result.stack);
    if (close) {
        FreeLibrary(module);
    }
    return result;
}

void CloseModule(const char* file)
{
    // GetModuleHandleW takes no reference, so a single FreeLibrary gives back the one that
    // CaptureInModule left.
    if (const HMODULE module = GetModuleHandleW(std::filesystem::path(file).make_preferred().c_str())) {
        FreeLibrary(module);
    }
}
#else
bool IsOpen(const char* file)
{
    return dlopen(file, RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

ModuleCapture CaptureInModule(const std::filesystem::path& file, bool close)
{
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ADD_FAILURE() << dlerror();
        return {};
    }
    const auto capture = reinterpret_cast<Capture>(dlsym(module, "CaptureInLateModule"));
    Dl_info info{};
    if (capture == nullptr || dladdr(reinterpret_cast<void*>(capture), &info) == 0) {
        ADD_FAILURE() << dlerror();
        return {};
    }
    // What dlopen returns is an opaque handle, not an address. The load address comes from dladdr,
    // asked about a function inside the module.
    ModuleCapture result{{}, info.dli_fbase};
    capture(result.stack);
    if (close) {
        dlclose(module);
    }
    return result;
}

void CloseModule(const char* file)
{
    // With RTLD_NOLOAD, dlopen loads nothing, but it does count a reference when the module is
    // open: a count of 1 becomes 2 here, and the two closes bring it to 0.
    if (void* module = dlopen(file, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(module); // the reference just taken
        dlclose(module);
    }
}
#endif

} // namespace Tarvex::Testing
