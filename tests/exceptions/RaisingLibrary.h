#pragma once

// The raising functions of the shared test library.

#include <RaisingLibraryExport.h>

#include <string>

namespace Tarvex::Testing {

// Looks implName up in an empty registry of resize creators, which always
// raises the lookup failure from inside this library.
TARVEX_TEST_RAISING_EXPORT void LookUpInEmptyRegistry(const std::string& displayName, const std::string& implName);

// Raises a FilterException with this description from inside this library.
TARVEX_TEST_RAISING_EXPORT void RaiseFilterException(const std::string& description);

} // namespace Tarvex::Testing
