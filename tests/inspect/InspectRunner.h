#pragma once

// Runs tarvex-inspect as a user does, through the shell, and reads its report.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Tarvex::Testing {

struct Result {
    int status = -1; // exit status, -1 when the inspector itself died
    std::string out;
    std::string err;
};

// environment: assignments or an env command put before the inspector.
inline Result RunInspector(const std::string& arguments, const std::string& environment = {})
{
    const std::string errPath = ::testing::TempDir() + "tarvex-inspect-" + std::to_string(::getpid()) + ".err";
    const std::string command = environment + " '" + TARVEX_INSPECT + "' " + arguments + " 2>'" + errPath + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "popen failed: " << command;
        return {};
    }
    Result result;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.out.append(buffer, count);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath);
    result.err.assign(std::istreambuf_iterator<char>(err), {});
    std::remove(errPath.c_str());
    return result;
}

inline const std::string FIXTURES = std::string("--plugin-dir '") + INSPECT_FIXTURE_DIR + "' ";

inline std::string Text(const boost::json::value& value)
{
    return boost::json::value_to<std::string>(value);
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
