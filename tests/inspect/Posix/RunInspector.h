#pragma once

// RunInspector on POSIX: through the shell, as a user runs it; and the
// process ids the tests look at.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace Tarvex::Testing {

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

using ProcessId = pid_t;

inline ProcessId CurrentProcessId()
{
    return ::getpid();
}

// True when no process has the id (an ended child its parent collected).
inline bool ProcessGone(ProcessId id)
{
    return ::kill(id, 0) == -1 && errno == ESRCH;
}

inline const std::string kAbortHow = "crashed: signal " + std::to_string(SIGABRT);
inline const std::string kAbortDetail = ::strsignal(SIGABRT);

} // namespace Tarvex::Testing
