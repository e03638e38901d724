// A host process ends whether its asynchronous loads still run or have
// finished uncollected, and ends cleanly (sanitizers report nothing).
#include "LoaderFixture.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace Tarvex::Testing {
namespace {

constexpr auto kExitLimit = std::chrono::seconds(20);

class ExitTest : public testing::TestWithParam<std::string> {};

TEST_P(ExitTest, TheHostProcessEndsWithoutWaitingForRunningLoads)
{
    std::string program = LOADER_EXIT_CHILD;
    std::string folder = FixtureDir().string();
    std::string mode = GetParam();
    char* arguments[] = {program.data(), folder.data(), mode.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0) << program;

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kExitLimit;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the host did not exit within " << kExitLimit.count() << " s";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Loads, ExitTest, testing::Values("hang", "finish"), [](const auto& info) { return info.param; });

} // namespace
} // namespace Tarvex::Testing
