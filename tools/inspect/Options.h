#pragma once

// Options: the inspector's command line.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

struct Options {
    bool help = false;
    bool json = false;
    bool create = false;
    std::optional<std::string> pluginDir;
    std::optional<std::string> loadMode; // "sync" or "async"
    std::optional<std::vector<std::string>> disabled;
    std::vector<std::string> modules;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises UsageError for an unknown option, a missing or bad value.
Options ParseOptions(const std::vector<std::string>& arguments);

extern const char* const USAGE;

} // namespace Tarvex::Inspect
