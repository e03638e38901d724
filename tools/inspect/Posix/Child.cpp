// Child processes on POSIX: fork, a pipe for the protocol lines and one for
// the child's standard error, poll for the time limit.
#include "../Child.h"

#include "../Isolation.h"
#include "EndingSignals.h"

#include <fcntl.h>
#include <poll.h>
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

// Reads what fd has without blocking; false once it is closed and empty.
bool ReadAvailable(int fd, std::string& text)
{
    for (;;) {
        char buffer[4096];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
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
    int fd = -1;
    int errFd = -1; // -1 once the child's standard error is closed
    bool collected = false;
};

Child::Child(const boost::json::value& task) : m_state(std::make_unique<State>())
{
    HandleEndingSignals();
    int fds[2];
    int errFds[2];
    if (::pipe(fds) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    if (::pipe(errFds) != 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::system_error(error, std::generic_category(), "pipe");
    }
    // Programs that a plugin may start must not keep the protocol pipe open;
    // they inherit the child's standard error as they would a host's.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(errFds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(errFds[0], F_SETFL, O_NONBLOCK);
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
        ::close(errFds[0]);
        ::dup2(errFds[1], STDERR_FILENO);
        ::close(errFds[1]);
        RunChildProcess(task, fds[1]);
    }
    const int forkError = errno;
    if (pid > 0) {
        SetRunningChild(pid);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(fds[1]);
    ::close(errFds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        ::close(errFds[0]);
        throw std::system_error(forkError, std::generic_category(), "fork");
    }
    m_state->pid = pid;
    m_state->fd = fds[0];
    m_state->errFd = errFds[0];
}

Child::~Child()
{
    if (!m_state->collected) {
        Kill();
        std::string ignored;
        Wait(ignored);
    }
    ::close(m_state->fd);
    if (m_state->errFd >= 0) {
        ::close(m_state->errFd);
    }
}

Child::Read Child::ReadUntil(std::string& text, std::string& log, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return Read::TimedOut;
        }
        pollfd polls[2] = {{.fd = m_state->fd, .events = POLLIN, .revents = 0}, {.fd = m_state->errFd, .events = POLLIN, .revents = 0}};
        const int ready = ::poll(polls, 2, static_cast<int>(std::min<decltype(left)>(left, INT_MAX)));
        if (ready < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (polls[1].revents != 0 && !ReadAvailable(m_state->errFd, log)) {
            ::close(m_state->errFd);
            m_state->errFd = -1;
        }
        if (ready <= 0 || polls[0].revents == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = ::read(m_state->fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
            return Read::Some;
        }
        if (count == 0 || errno != EINTR) {
            return Read::Ended;
        }
    }
}

void Child::Kill()
{
    ::kill(m_state->pid, SIGKILL);
}

ChildEnd Child::Wait(std::string& log)
{
    int status = 0;
    while (::waitpid(m_state->pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_state->collected = true;
    SetRunningChild(0);
    // What the child wrote last; a program it started may hold the pipe open.
    if (m_state->errFd >= 0) {
        ReadAvailable(m_state->errFd, log);
    }
    if (WIFSIGNALED(status)) {
        return {.kind = ChildEnd::Kind::Signal, .number = static_cast<unsigned long>(WTERMSIG(status)), .detail = ::strsignal(WTERMSIG(status))};
    }
    return {.kind = ChildEnd::Kind::Exited, .number = static_cast<unsigned long>(WEXITSTATUS(status)), .detail = {}};
}

bool TakeChildArgument(std::vector<std::string>&)
{
    return false;
}

} // namespace Tarvex::Inspect
