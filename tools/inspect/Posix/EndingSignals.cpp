// Ending signals on POSIX: a TERM, INT or HUP to the inspector kills the
// running child before the inspector ends, so no plugin code outlives it.
#include "EndingSignals.h"

#include <sys/wait.h>

#include <atomic>
#include <mutex>

namespace Tarvex::Inspect {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The child that is running, for the signal handler; children run one at a time.
std::atomic<pid_t> runningChild{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

extern "C" void EndChildAndRaise(int signal)
{
    // Only async-signal-safe calls here.
    if (const pid_t child = runningChild.load(); child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal); // delivered when the handler returns
}

} // namespace

void HandleEndingSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kEndingSignals) {
            struct sigaction previous {};
            ::sigaction(signal, nullptr, &previous);
            if (previous.sa_handler == SIG_IGN) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = &EndChildAndRaise;
            ::sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    });
}

sigset_t EndingSignals()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        ::sigaddset(&set, signal);
    }
    return set;
}

void DefaultEndingSignals()
{
    for (const int signal : kEndingSignals) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_IGN) {
            ::signal(signal, SIG_DFL);
        }
    }
}

void SetRunningChild(pid_t pid)
{
    runningChild = pid;
}

} // namespace Tarvex::Inspect
