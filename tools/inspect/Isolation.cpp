// The protocol of isolated runs: the child writes one JSON object per line,
// {"phase": ...}, {"message": ...}, {"failed": ...} and, when it got to the
// end, {"done": true}, then exits; the parent reads them under the time limit
// and then sees how the child ended.
#include "Isolation.h"

#include "Failure.h"
#include "JsonText.h"

#include <boost/json.hpp>

#include <cstdio>
#include <iostream>
#include <iterator>

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

class LineChannel final : public Channel {
public:
    explicit LineChannel(const std::function<void(const std::string&)>& write) : m_write(write) {}

    void Phase(const std::string& what) override
    {
        json::object line;
        PutText(line, "phase", what);
        Write(line);
    }
    void Send(const json::value& message) override { Write({{"message", message}}); }

    void Write(const json::object& line) { m_write(json::serialize(line) + '\n'); }

private:
    const std::function<void(const std::string&)>& m_write;
};

// The parent's view of the lines read so far.
class Protocol {
public:
    explicit Protocol(IsolatedRun& run) : m_run(run) {}

    // Takes one line; true when it starts a new phase.
    bool Line(const std::string& line)
    {
        json::error_code error;
        const json::value parsed = json::parse(line, error);
        if (error || !parsed.is_object()) {
            return false; // a line cut short by a crash
        }
        const json::object& object = parsed.as_object();
        if (object.contains("phase")) {
            m_phase = GetText(object, "phase");
            return true;
        }
        if (const json::value* value = object.if_contains("message")) {
            m_run.messages.push_back(*value);
        } else if (object.contains("failed")) {
            m_failed = GetText(object, "failed");
        } else if (object.contains("done")) {
            m_done = true;
            return true; // the child's exit is a phase of its own
        }
        return false;
    }

    // The failure of a run whose child ended as end, if any.
    std::optional<RunFailure> Failure(const ChildEnd& end) const
    {
        // Filled in member by member: GCC 12 at -O3 takes a designated
        // initialiser here for a use of an uninitialised string.
        std::optional<RunFailure> failure;
        if (m_failed) {
            failure.emplace();
            failure->kind = RunFailure::Kind::Failed;
            failure->description = *m_failed;
        } else if (!m_done || !end.Clean()) {
            failure.emplace();
            failure->kind = RunFailure::Kind::Ended;
            failure->end = end;
            failure->atUnload = m_done;
        }
        if (failure) {
            failure->phase = m_phase;
        }
        return failure;
    }

    RunFailure TimedOut(std::chrono::seconds limit) const
    {
        return {.kind = RunFailure::Kind::TimedOut, .limit = limit, .phase = m_phase, .atUnload = m_done};
    }

private:
    IsolatedRun& m_run;
    std::string m_phase = "starting";
    std::optional<std::string> m_failed;
    bool m_done = false;
};

// How the child ended, e.g. "signal 6" for "crashed: signal 6".
std::string CrashHow(const ChildEnd& end)
{
    switch (end.kind) {
    case ChildEnd::Kind::Signal:
        return "signal " + std::to_string(end.number);
    case ChildEnd::Kind::Abort:
        return "abort";
    case ChildEnd::Kind::Exception: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", end.number);
        return std::string("exception ") + hex;
    }
    case ChildEnd::Kind::Exited:
        break;
    }
    return {};
}

} // namespace

bool RunFailure::Crashed() const
{
    return kind == Kind::Ended && end.kind != ChildEnd::Kind::Exited;
}

std::string Describe(const RunFailure& failure)
{
    const std::string detail = failure.end.detail.empty() ? "" : " (" + failure.end.detail + ")";
    switch (failure.kind) {
    case RunFailure::Kind::Failed:
        return "failed while " + failure.phase + ": " + failure.description;
    case RunFailure::Kind::TimedOut:
        return "timed out after " + std::to_string(failure.limit.count()) + " s " + (failure.atUnload ? "at unload" : "while " + failure.phase);
    case RunFailure::Kind::Ended:
        break;
    }
    if (failure.Crashed()) {
        return (failure.atUnload ? "crashed at unload: " : "crashed: ") + CrashHow(failure.end) + (failure.atUnload ? "" : " while " + failure.phase) + detail;
    }
    return "exited with status " + std::to_string(failure.end.number) + (failure.atUnload ? " at unload" : " while " + failure.phase) + detail;
}

IsolatedRun RunIsolated(const json::value& task, std::chrono::seconds limit, LimitScope scope)
{
    IsolatedRun run;
    Protocol protocol(run);
    Child child(task);
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    for (;;) {
        const Child::Read read = child.ReadUntil(text, run.log, deadline);
        for (std::size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
            if (protocol.Line(text.substr(0, end)) && scope == LimitScope::Phase) {
                deadline = std::chrono::steady_clock::now() + limit;
            }
        }
        if (read == Child::Read::Ended) {
            break;
        }
        if (read == Child::Read::TimedOut) {
            child.Kill();
            child.Wait(run.log);
            run.failure = protocol.TimedOut(limit);
            return run;
        }
    }
    run.failure = protocol.Failure(child.Wait(run.log));
    return run;
}

void RunChild(const json::value& task, const std::function<void(const std::string&)>& write)
{
    LineChannel channel(write);
    try {
        RunTask(task, channel);
    } catch (...) {
        json::object line;
        PutText(line, "failed", DescribeCurrentException().description);
        channel.Write(line);
    }
    channel.Write({{"done", true}});
}

int RunTaskFromParent(const std::function<void(const std::string&)>& write)
{
    const std::string text(std::istreambuf_iterator<char>(std::cin), {});
    RunChild(json::parse(text), write);
    return 0;
}

} // namespace Tarvex::Inspect
