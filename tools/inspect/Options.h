#pragma once

// The command line of tarvex-inspect.

#include <Tarvex/Core/PluginLoader.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Inspect {

struct Options {
    bool help = false;
    bool version = false;
    bool json = false;
    bool create = false;
    bool verbose = false;
    std::optional<std::string> pluginDir;
    std::optional<Core::PluginLoader::LoadMode> loadMode;
    std::optional<std::vector<std::string>> disabled;
    std::chrono::seconds timeout{30}; // for each module's load, and each step of --create
    std::vector<std::string> modules; // base names or paths of module files, as given
    // --create KIND=NAME: a kind ("Resize") or class id, and the implementation to create.
    std::vector<std::pair<std::string, std::string>> namedCreations;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises UsageError for an unknown option, a missing or bad value.
Options ParseOptions(const std::vector<std::string>& arguments);

extern const char* const kUsage;

} // namespace Tarvex::Inspect
