#pragma once

// Isolated runs: a task runs in a child process and reports through lines of
// JSON, which the parent reads under a time limit, and then how the child
// ended. Starting the child is the operating system's part (Child.h).

#include "Child.h"

#include <boost/json/value.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

// What a task reports through: the phase it is in (named when the run dies or
// runs out of time) and its results, in order.
class Channel {
public:
    virtual void Phase(const std::string& what) = 0;
    virtual void Send(const boost::json::value& message) = 0;

protected:
    ~Channel() = default;
};

// How an isolated run failed.
struct RunFailure {
    enum class Kind {
        Ended,    // the child ended before it reported its task done, or not cleanly after
        TimedOut, // a phase outlasted the limit, and the child was killed
        Failed,   // the task raised an exception
    };
    Kind kind = Kind::Ended;
    ChildEnd end{};                // Ended: how
    std::chrono::seconds limit{0}; // TimedOut
    std::string description{};     // Failed: the exception's description
    std::string phase{};           // what the task was doing, e.g. "loading X through FilterRegistrator"
    bool atUnload = false;         // after the task: exit handlers and static destructors ran

    // Ended by a signal, abort or an unhandled exception.
    bool Crashed() const;
};

// In words, e.g. "crashed: signal 11 while loading X through FilterRegistrator
// (Segmentation fault)", "timed out after 30 s while loading X through
// FilterRegistrator", "crashed at unload: signal 6 (Aborted)".
std::string Describe(const RunFailure& failure);

struct IsolatedRun {
    std::vector<boost::json::value> messages; // what was sent before the run ended
    std::optional<RunFailure> failure;        // none when the run completed and the child ended cleanly
    ChildLog log;                             // what the child wrote to its standard output and error
};

// What the time limit of a run bounds: the whole run, from the child's start
// until it has ended, or each phase and the child's exit after the task apart.
enum class LimitScope { Run, Phase };

// Carries task out in a child process, so that a crash, an abort or a hang in
// plugin code ends only that run. What scope names may last limit: a child
// past it is killed.
IsolatedRun RunIsolated(const boost::json::value& task, std::chrono::seconds limit, LimitScope scope);

// ---- The child's side, for Child.h's implementations. ----

// Carries task out in the child process: calls RunTask and writes every line
// of the protocol through write, which sends it to the parent at once. A
// forked child has the task in memory; a child that is a new run of the
// inspector gets it as JSON text from its parent, and its configuration from
// the same command line.
void RunChild(const boost::json::value& task, const std::function<void(const std::string& line)>& write);

// RunChild in a child that is a new run of the inspector: the task comes as
// JSON text on standard input, the lines go through write. Returns the exit
// status.
int RunTaskFromParent(const std::function<void(const std::string& line)>& write);

// Does what task says (one module's inspection, or the default creations).
// Defined in Task.cpp.
void RunTask(const boost::json::value& task, Channel& channel);

} // namespace Tarvex::Inspect
