// Child processes on POSIX: fork, a pipe for the protocol lines and one for
// the child's standard output and standard error, and a process file
// descriptor that tells when the child has ended; poll for all three under
// the time limit.
#include "../Child.h"

#include "../Isolation.h"
#include "EndingSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

namespace Tarvex::Inspect {

namespace {

// Reads at most size bytes of what fd (non-blocking) holds now into buffer:
// how many, 0 for none yet, -1 once fd is closed and empty.
ssize_t ReadSome(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count > 0) {
            return count;
        }
        if (count == 0) {
            return -1;
        }
        if (errno != EINTR) {
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }
}

// Passes to append what fd holds now and no more: what a process that the child
// started writes after the child has ended is not waited for.
template <class Append>
void ReadHeld(int fd, std::string& buffer, const Append& append)
{
    int held = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &held) != 0) {
        return;
    }
    for (ssize_t count; held > 0 && (count = ReadSome(fd, buffer.data(), std::min(buffer.size(), static_cast<std::size_t>(held)))) > 0; held -= static_cast<int>(count)) {
        append(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    }
}

[[noreturn]] void RunChildProcess(const boost::json::value& task, int fd)
{
    RunChild(task, [fd](const std::string& line) {
        for (std::size_t written = 0; written < line.size();) {
            const ssize_t count = ::write(fd, line.data() + written, line.size() - written);
            if (count < 0 && errno != EINTR) {
                ::_exit(3); // the parent is gone
            }
            written += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
    });
    // Exit handlers and static destructors run, the modules' included: how
    // they end is part of the report.
    std::exit(0);
}

} // namespace

struct Child::State {
    pid_t pid = -1;
    int pidFd = -1;   // readable once the child has ended
    int fd = -1;      // the protocol pipe, -1 once it is closed
    int logFd = -1;   // the log pipe, -1 once it is closed
    bool ended = false; // collected: pid no longer names it
    int status = 0;
    std::string buffer = std::string(ChildLog::kPart, '\0');

    // The child has ended with status: no signal may be sent to its id any more.
    void Collected(int endStatus)
    {
        ended = true;
        status = endStatus;
        SetRunningChild(0);
    }
};

namespace {

void CloseIfOpen(int fd)
{
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

Child::Child(const boost::json::value& task) : m_state(std::make_unique<State>())
{
    HandleEndingSignals();
    int fds[2];
    int logFds[2];
    if (::pipe(fds) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    if (::pipe(logFds) != 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::system_error(error, std::generic_category(), "pipe");
    }
    // Programs that a plugin may start must not keep the protocol pipe open;
    // they inherit the child's standard output and error as they would a host's.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(logFds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(logFds[0], F_SETFL, O_NONBLOCK);
    std::cout.flush();
    std::fflush(nullptr);

    // Blocked until SetRunningChild names the child, so that an ending signal
    // always finds it.
    const sigset_t ending = EndingSignals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
        DefaultEndingSignals();
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::close(fds[0]);
        ::close(logFds[0]);
        // What a module prints is its log: only the parent writes the report.
        ::dup2(logFds[1], STDOUT_FILENO);
        ::dup2(logFds[1], STDERR_FILENO);
        ::close(logFds[1]);
        RunChildProcess(task, fds[1]);
    }
    const int forkError = errno;
    if (pid > 0) {
        SetRunningChild(pid);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(fds[1]);
    ::close(logFds[1]);
    // Through syscall: glibc 2.36 declares pidfd_open without C linkage. The
    // descriptor is closed on exec.
    const int pidFd = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (pidFd < 0) {
        const int error = pid < 0 ? forkError : errno;
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            SetRunningChild(0);
        }
        ::close(fds[0]);
        ::close(logFds[0]);
        throw std::system_error(error, std::generic_category(), pid < 0 ? "fork" : "pidfd_open");
    }
    m_state->pid = pid;
    m_state->pidFd = pidFd;
    m_state->fd = fds[0];
    m_state->logFd = logFds[0];
}

Child::~Child()
{
    if (!m_state->ended) {
        Kill();
        ChildLog ignored;
        Wait(ignored);
    }
    CloseIfOpen(m_state->pidFd);
    CloseIfOpen(m_state->fd);
    CloseIfOpen(m_state->logFd);
}

Child::Read Child::ReadUntil(std::string& text, ChildLog& log, std::chrono::steady_clock::time_point deadline)
{
    State& state = *m_state;
    for (;;) {
        if (state.ended) {
            // All that the child wrote is in the pipes by now.
            ReadHeld(state.fd, state.buffer, [&](std::string_view bytes) { text.append(bytes); });
            ReadHeld(state.logFd, state.buffer, [&](std::string_view bytes) { log.Append(bytes); });
            return Read::Ended;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return Read::TimedOut;
        }
        pollfd polls[3] = {{.fd = state.fd, .events = POLLIN, .revents = 0},
                           {.fd = state.logFd, .events = POLLIN, .revents = 0},
                           {.fd = state.pidFd, .events = POLLIN, .revents = 0}};
        const int ready = ::poll(polls, 3, static_cast<int>(std::min<decltype(left)>(left, INT_MAX)));
        if (ready < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (ready <= 0) {
            continue;
        }
        // One buffer at a time, so that a child that writes without end
        // cannot keep the deadline from being seen.
        if (polls[1].revents != 0) {
            const ssize_t count = ReadSome(state.logFd, state.buffer.data(), state.buffer.size());
            if (count < 0) {
                ::close(state.logFd);
                state.logFd = -1;
            }
            log.Append(std::string_view(state.buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))));
        }
        int status = 0;
        if (polls[2].revents != 0 && ::waitpid(state.pid, &status, WNOHANG) == state.pid) {
            state.Collected(status);
            continue;
        }
        if (polls[0].revents != 0) {
            const ssize_t count = ReadSome(state.fd, state.buffer.data(), state.buffer.size());
            if (count > 0) {
                text.append(state.buffer.data(), static_cast<std::size_t>(count));
                return Read::Some;
            }
            if (count < 0) {
                // The child is ending; its end is what completes the run.
                ::close(state.fd);
                state.fd = -1;
            }
        }
    }
}

void Child::Kill()
{
    if (!m_state->ended) {
        ::kill(m_state->pid, SIGKILL);
    }
}

ChildEnd Child::Wait(ChildLog& log)
{
    State& state = *m_state;
    if (!state.ended) {
        int status = 0;
        while (::waitpid(state.pid, &status, 0) < 0 && errno == EINTR) {
        }
        state.Collected(status);
        ReadHeld(state.logFd, state.buffer, [&](std::string_view bytes) { log.Append(bytes); });
    }
    const int status = state.status;
    if (WIFSIGNALED(status)) {
        return {.kind = ChildEnd::Kind::Signal, .number = static_cast<unsigned long>(WTERMSIG(status)), .detail = ::strsignal(WTERMSIG(status))};
    }
    return {.kind = ChildEnd::Kind::Exited, .number = static_cast<unsigned long>(WEXITSTATUS(status)), .detail = {}};
}

std::function<void(const std::string&)> TakeChildArgument(std::vector<std::string>&)
{
    return {};
}

} // namespace Tarvex::Inspect
