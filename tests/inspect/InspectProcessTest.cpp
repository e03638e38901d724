// tarvex-inspect against a module that hangs, on POSIX: the signals that end
// the inspector, and the rows it prints on a terminal while it still works.
#include "HangPidFile.h"
#include "InspectRunner.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace Tarvex::Testing {

namespace {

using Clock = std::chrono::steady_clock;

// In a child about to start the inspector: the signals of the tests take
// their default action, even where the test runs with some ignored.
void DefaultSignals()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Waits a while for the process to end; its status, or -1 when it still runs
// (then it is killed).
int WaitForEnd(pid_t pid)
{
    int status = 0;
    for (const auto deadline = Clock::now() + std::chrono::seconds(30); Clock::now() < deadline;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// An inspector the test started; killed at the end if it still runs.
class Started {
public:
    explicit Started(pid_t pid) : m_pid(pid) {}
    ~Started()
    {
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid;
};

// A pid file that outlives the process it names: another process may have
// taken the id by then (ids are reused, at once under Wine), here a child of
// the test. Ending the pid file must leave that process alone.
TEST(HangPidFileTest, EndingLeavesTheProcessThatNowHasTheIdAlone)
{
    const pid_t other = ::fork();
    ASSERT_GE(other, 0) << std::strerror(errno);
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    {
        const HangPidFile pidFile;
        std::ofstream(pidFile.Path()) << other << '\n';
    }
    ::kill(other, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << "the process was killed by " << ::strsignal(WTERMSIG(status));
}

// Starts the inspector over the hanging fixture, with no terminal and its
// output thrown away.
pid_t StartInspector(const HangPidFile& pidFile)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        DefaultSignals();
        ::setsid();
        ::setenv("INSPECT_HANG_PID_FILE", pidFile.Path().c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        ::execl(TARVEX_INSPECT, TARVEX_INSPECT, "--plugin-dir", INSPECT_FIXTURE_DIR, "InspectHang", nullptr);
        ::_exit(127);
    }
    return pid;
}

class InspectSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(InspectSignalTest, EndsTheChildThatHangsAndThenTheInspector)
{
    const HangPidFile pidFile;
    const Started inspector(StartInspector(pidFile));
    ASSERT_GT(inspector.Pid(), 0);
    const ProcessId child = pidFile.WaitForPid();
    ASSERT_GT(child, 0) << "the hanging fixture never ran";

    ::kill(inspector.Pid(), GetParam());
    const int status = WaitForEnd(inspector.Pid());
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "status " << status;
    EXPECT_TRUE(ProcessGone(child));
}

INSTANTIATE_TEST_SUITE_P(Signals, InspectSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// Whether out has the row of a module that loaded.
bool HasLoadedRow(const std::string& out, const std::string& module)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(module + " ") && line.find(" Loaded ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(InspectProgressTest, OnATerminalAModuleRowIsPrintedBeforeTheNextModuleIsDone)
{
    // A machine without pseudo-terminals (no /dev/pts mounted, as in a chroot
    // or a minimal container) cannot run this test.
    {
        int controller = -1;
        int device = -1;
        if (::openpty(&controller, &device, nullptr, nullptr, nullptr) != 0) {
            GTEST_SKIP() << "no pseudo-terminal on this machine: " << std::strerror(errno);
        }
        ::close(controller);
        ::close(device);
    }
    const HangPidFile pidFile;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        DefaultSignals();
        ::setenv("INSPECT_HANG_PID_FILE", pidFile.Path().c_str(), 1);
        ::execl(TARVEX_INSPECT, TARVEX_INSPECT, "--plugin-dir", INSPECT_FIXTURE_DIR, "--timeout", "120", "InspectGood", "InspectHang", nullptr);
        ::_exit(127);
    }
    const Started inspector(pid);
    std::string out;
    for (const auto deadline = Clock::now() + std::chrono::seconds(30); !HasLoadedRow(out, "InspectGood") && Clock::now() < deadline;) {
        pollfd poll{.fd = terminal, .events = POLLIN, .revents = 0};
        char buffer[4096];
        if (::poll(&poll, 1, 100) > 0) {
            const ssize_t count = ::read(terminal, buffer, sizeof buffer);
            if (count <= 0) {
                break; // the inspector has ended
            }
            out.append(buffer, static_cast<std::size_t>(count));
        }
    }
    EXPECT_TRUE(HasLoadedRow(out, "InspectGood")) << out;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the inspector ended before the hanging module was done:\n" << out;
    ::kill(pid, SIGTERM);
    WaitForEnd(pid);
    ::close(terminal);
}

} // namespace

} // namespace Tarvex::Testing
