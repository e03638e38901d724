#pragma once

// The records of plugin loads: the outcome of one load and what the load
// callback is told about it.

#include <chrono>
#include <cstdint>
#include <string>

namespace Tarvex::Core::Details {

// Outcome of one plugin load.
enum class PluginState : std::int32_t {
    Pending = 0,            // started asynchronously, outcome not collected yet
    Loaded = 1,             // opened, entry point found and returned normally
    LoadFailed = 2,         // did not open, no entry point, or failed before the call
    RegistrationFailed = 3, // the entry point threw
};

struct PluginInfo {
    PluginState state = PluginState::Pending;
    std::string errorDescription;
};

// Handed to the loader's callback after a successful load.
struct LoadInfo {
    std::string registratorType;
    std::string pluginName;
    std::chrono::nanoseconds loadDuration{0};
    std::chrono::nanoseconds registrationDuration{0};
};

} // namespace Tarvex::Core::Details
