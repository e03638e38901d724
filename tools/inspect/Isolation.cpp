// Isolated runs: each in a child process, reporting over a pipe, so that a
// crash is reported and the others still run.
#include "Isolation.h"

#include "Failure.h"

#include <boost/json.hpp>

#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#endif

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

// Runs body and turns an exception that escapes it into the run's failure.
template <class OnFailure>
void RunBody(const std::function<void(Channel&)>& body, Channel& channel, const std::string& phase, OnFailure onFailure)
{
    try {
        body(channel);
    } catch (...) {
        onFailure("failed while " + phase + ": " + DescribeCurrentException().description);
    }
}

#ifdef _WIN32

class LocalChannel final : public Channel {
public:
    explicit LocalChannel(IsolatedRun& run) : m_run(run) {}

    void Phase(const std::string& what) override { m_phase = what; }
    void Send(const json::value& message) override { m_run.messages.push_back(message); }
    const std::string& CurrentPhase() const { return m_phase; }

private:
    IsolatedRun& m_run;
    std::string m_phase = "starting";
};

} // namespace

IsolatedRun RunIsolated(const std::function<void(Channel&)>& body)
{
    IsolatedRun run;
    LocalChannel channel(run);
    RunBody(body, channel, channel.CurrentPhase(), [&](std::string failure) { run.failure = std::move(failure); });
    return run;
}

#else

// The child writes one JSON object per line: {"phase": ...}, {"message": ...},
// {"failed": ...} and, when it got to the end, {"done": true}.
class PipeChannel final : public Channel {
public:
    explicit PipeChannel(int fd) : m_fd(fd) {}

    void Phase(const std::string& what) override
    {
        m_phase = what;
        Write({{"phase", what}});
    }
    void Send(const json::value& message) override { Write({{"message", message}}); }

    void Write(const json::object& line)
    {
        const std::string text = json::serialize(line) + '\n';
        for (std::size_t written = 0; written < text.size();) {
            const ssize_t count = ::write(m_fd, text.data() + written, text.size() - written);
            if (count < 0 && errno != EINTR) {
                ::_exit(3); // the parent is gone
            }
            written += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
    }
    const std::string& CurrentPhase() const { return m_phase; }

private:
    int m_fd;
    std::string m_phase = "starting";
};

[[noreturn]] void RunChild(const std::function<void(Channel&)>& body, int fd)
{
    PipeChannel channel(fd);
    RunBody(body, channel, channel.CurrentPhase(), [&](const std::string& failure) { channel.Write({{"failed", failure}}); });
    channel.Write({{"done", true}});
    // No exit handlers or static destructors: they belong to the parent.
    ::_exit(0);
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return text;
        }
    }
}

// "crashed: signal 11 while loading X (Segmentation fault)"
std::string DescribeEnd(int status, const std::string& phase)
{
    std::ostringstream text;
    if (WIFSIGNALED(status)) {
        text << "crashed: signal " << WTERMSIG(status) << " while " << phase << " (" << ::strsignal(WTERMSIG(status)) << ")";
    } else {
        text << "exited with status " << WEXITSTATUS(status) << " while " << phase;
    }
    return text.str();
}

} // namespace

IsolatedRun RunIsolated(const std::function<void(Channel&)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    // Programs that a plugin may start must not keep the pipe open.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (child == 0) {
        ::close(fds[0]);
        RunChild(body, fds[1]);
    }
    ::close(fds[1]);
    const std::string output = ReadAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    IsolatedRun run;
    std::string phase = "starting";
    bool done = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        json::error_code error;
        const json::value parsed = json::parse(line, error);
        if (error || !parsed.is_object()) {
            continue; // a line cut short by the crash
        }
        const json::object& object = parsed.as_object();
        if (const json::value* value = object.if_contains("phase")) {
            phase = json::value_to<std::string>(*value);
        } else if (const json::value* value = object.if_contains("message")) {
            run.messages.push_back(*value);
        } else if (const json::value* value = object.if_contains("failed")) {
            run.failure = json::value_to<std::string>(*value);
        } else if (object.contains("done")) {
            done = true;
        }
    }
    if (!done || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.failure = DescribeEnd(status, phase);
    }
    return run;
}

#endif

} // namespace Tarvex::Inspect
