// A host process ends whether its asynchronous loads still run or have
// finished uncollected, within a bounded wait for the running ones, and ends
// cleanly (sanitizers report nothing, no task thread is left unjoined).
#include "LoaderFixture.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <thread>

extern char** environ;
#endif

#include <chrono>
#include <optional>
#include <string>

namespace Tarvex::Testing {
namespace {

constexpr auto kExitLimit = std::chrono::seconds(20);

// Runs program with the two arguments; its exit status, or nullopt (with the
// test failed) when it ends otherwise or runs past kExitLimit.
#if defined(_WIN32)
std::optional<int> RunUntilExit(const std::string& program, const std::string& first, const std::string& second)
{
    std::wstring commandLine = L"\"" + std::wstring(program.begin(), program.end()) + L"\" \"" + std::wstring(first.begin(), first.end()) + L"\" " +
                               std::wstring(second.begin(), second.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
        return std::nullopt;
    }
    CloseHandle(process.hThread);
    std::optional<int> status;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(std::chrono::milliseconds(kExitLimit).count())) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        status = static_cast<int>(code);
    } else {
        TerminateProcess(process.hProcess, 1);
        ADD_FAILURE() << "the host did not exit within " << kExitLimit.count() << " s";
    }
    CloseHandle(process.hProcess);
    return status;
}
#else
std::optional<int> RunUntilExit(std::string program, std::string first, std::string second)
{
    char* arguments[] = {program.data(), first.data(), second.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return std::nullopt;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kExitLimit;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the host did not exit within " << kExitLimit.count() << " s";
        return std::nullopt;
    }
    if (!WIFEXITED(status)) {
        ADD_FAILURE() << "ended by signal " << WTERMSIG(status);
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}
#endif

// How long exit may wait for loads still running, and the time a host takes
// to start and end besides (more under the sanitizers).
constexpr auto kExitWait = std::chrono::seconds(2);
constexpr auto kStartAndEnd = std::chrono::seconds(4);

class ExitTest : public testing::TestWithParam<std::string> {};

TEST_P(ExitTest, TheHostProcessEndsCleanlyWithinTheBound)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunUntilExit(LOADER_EXIT_CHILD, FixtureDir().string(), GetParam()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kExitWait + kStartAndEnd);
}

// hang: a load that never returns (hang_two: one in each of two groups); slow: one that returns 150 ms after main;
// finish and throw: loads finished before main returns, throw's with an
// exception of the load callback in its future; exit_in_load: an entry point
// that calls exit, which must not wait for its own load; outlive_exit: an
// entry point that uses its module's statics while the exit wait runs, which
// must come before they are destroyed; fork: a child forked while a load
// hangs, whose exit must not wait for the parent's load.
INSTANTIATE_TEST_SUITE_P(Loads, ExitTest, testing::Values("hang", "hang_two", "slow", "finish", "throw", "exit_in_load", "outlive_exit"),
                         [](const auto& info) { return info.param; });
#if !defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(Fork, ExitTest, testing::Values("fork"), [](const auto& info) { return info.param; });
#endif

} // namespace
} // namespace Tarvex::Testing
