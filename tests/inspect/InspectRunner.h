#pragma once

// Runs tarvex-inspect as a user does and reads its report.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvex::Testing {

struct Result {
    int status = -1; // exit status, -1 when the inspector itself died
    std::string out;
    std::string err;
};

} // namespace Tarvex::Testing

// RunInspector(arguments, environment): runs tarvex-inspect with arguments, a
// command line as a POSIX shell splits it, after environment, assignments or
// an env command. kAbortHow and kAbortDetail: how the report names a module
// that aborted. ProcessId, CurrentProcessId and ProcessGone.
#if defined(_WIN32)
#include "Windows/RunInspector.h"
#else
#include "Posix/RunInspector.h"
#endif

namespace Tarvex::Testing {

inline const std::string kFixtures = std::string("--plugin-dir '") + INSPECT_FIXTURE_DIR + "' ";

// A module's file name, and an absolute path, as the platform writes them.
inline std::string ModuleFile(const std::string& name)
{
    return INSPECT_MODULE_PREFIX + name + INSPECT_MODULE_SUFFIX;
}

inline std::string NativePath(const std::string& path)
{
    return std::filesystem::absolute(path).make_preferred().string();
}

inline std::string Text(const boost::json::value& value)
{
    return boost::json::value_to<std::string>(value);
}

// The lines of a report.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The report's row of module and entry point, or null.
inline const boost::json::value* FindModule(const boost::json::value& report, const std::string& module, const std::string& entryPoint)
{
    for (const boost::json::value& row : report.at("modules").as_array()) {
        if (Text(row.at("module")) == module && Text(row.at("entryPoint")) == entryPoint) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace Tarvex::Testing
