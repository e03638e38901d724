#pragma once

// Interfaces, exception classes and error-info tags keep default visibility,
// so that RTTI (catch by class, dynamic_cast) works across shared libraries
// built with -fvisibility=hidden. On Windows RTTI is compared by name and
// needs no attribute.
#if defined(_WIN32)
#define TARVEX_INTERFACE
#else
// Default visibility for a class whose type information crosses modules.
#define TARVEX_INTERFACE __attribute__((visibility("default")))
#endif
