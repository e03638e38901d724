#pragma once

// A hook for tests, run by DyLib::Open between the check of a module file and
// its load: a test puts another file in the checked one's place there.
#include <Tarvex/PlatformExport.h>

#include <string>

namespace Tarvex::Core::Details {

// The hook is called with the file's path, on the opening thread; null, the
// default, runs nothing.
using FileCheckedHook = void (*)(const std::string& path);
TARVEX_PLATFORM_EXPORT void SetFileCheckedHook(FileCheckedHook hook);

} // namespace Tarvex::Core::Details
