#pragma once

// One child process that carries out a task of an isolated run. Defined per
// operating system in Posix/Child.cpp and Windows/Child.cpp.

#include <boost/json/value.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

// How a child ended: clean when it exited normally with status 0, else e.g.
// how = "crashed: signal 6", detail = "Aborted".
struct ChildEnd {
    bool clean = false;
    std::string how;
    std::string detail;
};

class Child {
public:
    // Starts a child process that calls RunChild(task, ...) and writes the
    // lines to its output. Throws std::system_error when it cannot start.
    explicit Child(const boost::json::value& task);
    // Kills and collects a child that is still running.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    enum class Read {
        Some,     // text grew
        Ended,    // the child's output is closed: it has ended or is ending
        TimedOut, // nothing came before the deadline
    };
    // Appends what the child wrote to text, waiting until something comes, the
    // output ends or deadline passes.
    Read ReadUntil(std::string& text, std::chrono::steady_clock::time_point deadline);

    void Kill();
    // Waits until the child has ended.
    ChildEnd Wait();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A child that is a new run of the inspector (on Windows) has an argument of
// its own at the end of its command line: removes it and returns true. A
// forked child (POSIX) is no new run, and this returns false there.
bool TakeChildArgument(std::vector<std::string>& arguments);

} // namespace Tarvex::Inspect
