#pragma once

// The records of plugin loads: the outcome of one load and what the load
// callback is told about it.

#include <Tarvex/PlatformExport.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace Tarvex::Core::Details {

// Outcome of one plugin load.
enum class PluginState : std::int32_t {
    Pending = 0,            // started asynchronously, outcome not collected yet
    Loaded = 1,             // opened, entry point found and returned normally
    LoadFailed = 2,         // did not open, no entry point, or failed before the call
    RegistrationFailed = 3, // the entry point threw; what it registered before it threw stays registered
};

// The enumerator's name, "Loaded" say, for log lines and messages; a value
// that is no enumerator reads "PluginState(7)". Any thread.
TARVEX_PLATFORM_EXPORT std::string ToString(PluginState state);
// Writes ToString(state): `LOG(INFO) << loader.GetPluginState(name)`.
TARVEX_PLATFORM_EXPORT std::ostream& operator<<(std::ostream& out, PluginState state);

// What the loader records of a name's last load.
struct PluginInfo {
    PluginState state = PluginState::Pending; // the outcome
    std::string errorDescription;             // the text of the exception that failed it; else empty
    // A LoadFailed without an exception: the file tried and what the load
    // found wrong with it, such as `the file "…/libX.so" is missing`; else
    // empty. Its initialiser keeps `PluginInfo{state, text}` free of warnings.
    std::string failure{};
};

// Handed to the loader's callback after a successful load.
struct LoadInfo {
    std::string registratorType;                     // typeid(T).name() of the registrator type T: which factory loaded it
    std::string pluginName;                          // the module's base name
    std::chrono::nanoseconds loadDuration{0};         // finding and opening the module
    std::chrono::nanoseconds registrationDuration{0}; // the entry point's call
};

} // namespace Tarvex::Core::Details
