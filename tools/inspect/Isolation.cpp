// The protocol of isolated runs: the child writes one JSON object per line,
// {"phase": ...}, {"message": ...}, {"failed": ...} and, when it got to the
// end, {"done": true}; the parent reads them under the time limit.
#include "Isolation.h"

#include "Child.h"
#include "Failure.h"

#include <boost/json.hpp>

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
        m_phase = what;
        Write({{"phase", what}});
    }
    void Send(const json::value& message) override { Write({{"message", message}}); }

    void Write(const json::object& line) { m_write(json::serialize(line) + '\n'); }
    const std::string& CurrentPhase() const { return m_phase; }

private:
    const std::function<void(const std::string&)>& m_write;
    std::string m_phase = "starting";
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
        if (const json::value* value = object.if_contains("phase")) {
            m_phase = json::value_to<std::string>(*value);
            return true;
        }
        if (const json::value* value = object.if_contains("message")) {
            m_run.messages.push_back(*value);
        } else if (const json::value* value = object.if_contains("failed")) {
            m_run.failure = json::value_to<std::string>(*value);
        } else if (object.contains("done")) {
            m_done = true;
        }
        return false;
    }

    const std::string& CurrentPhase() const { return m_phase; }
    bool Done() const { return m_done; }

private:
    IsolatedRun& m_run;
    std::string m_phase = "starting";
    bool m_done = false;
};

} // namespace

IsolatedRun RunIsolated(const json::value& task, std::chrono::seconds limit)
{
    IsolatedRun run;
    Protocol protocol(run);
    Child child(task);
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    for (;;) {
        const Child::Read read = child.ReadUntil(text, deadline);
        for (std::size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
            if (protocol.Line(text.substr(0, end))) {
                deadline = std::chrono::steady_clock::now() + limit;
            }
        }
        if (read == Child::Read::Ended) {
            break;
        }
        if (read == Child::Read::TimedOut) {
            child.Kill();
            child.Wait();
            run.failure = "timed out after " + std::to_string(limit.count()) + " s while " + protocol.CurrentPhase();
            return run;
        }
    }
    const ChildEnd end = child.Wait();
    if (!protocol.Done() || !end.clean) {
        run.failure = end.how + " while " + protocol.CurrentPhase() + (end.detail.empty() ? "" : " (" + end.detail + ")");
    }
    return run;
}

void RunChild(const json::value& task, const std::function<void(const std::string&)>& write)
{
    LineChannel channel(write);
    try {
        RunTask(task, channel);
    } catch (...) {
        channel.Write({{"failed", "failed while " + channel.CurrentPhase() + ": " + DescribeCurrentException().description}});
    }
    channel.Write({{"done", true}});
}

int RunTaskFromParent()
{
    const std::string text(std::istreambuf_iterator<char>(std::cin), {});
    RunChild(json::parse(text), [](const std::string& line) {
        std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
        std::cout.flush();
    });
    return 0;
}

} // namespace Tarvex::Inspect
