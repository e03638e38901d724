#pragma once

// One child process that carries out a task of an isolated run, its standard
// output and standard error read apart as its log. Defined per operating
// system in Posix/Child.cpp and Windows/Child.cpp.

#include "Log.h"

#include <boost/json/value.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

// How a child ended: exited with a status, or ended by a signal (POSIX), by
// abort or by an unhandled exception (Windows, whose code is the number).
struct ChildEnd {
    enum class Kind { Exited, Signal, Abort, Exception };
    Kind kind = Kind::Exited;
    unsigned long number = 0; // the status, the signal or the exception code
    std::string detail{};     // e.g. "Aborted" for a signal

    bool Clean() const { return kind == Kind::Exited && number == 0; }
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
        Ended,    // the child has ended, and text holds all it wrote
        TimedOut, // nothing came before the deadline
    };
    // Appends what the child wrote to its protocol output to text, and what it
    // wrote to its standard output and standard error (its log) to log,
    // waiting until the protocol output grows, the child ends or deadline
    // passes. Once the child has ended its pipes are no longer waited for: a
    // process it started may hold them open.
    Read ReadUntil(std::string& text, ChildLog& log, std::chrono::steady_clock::time_point deadline);

    void Kill();
    // Waits until the child has ended, and appends to log what it still holds
    // of it.
    ChildEnd Wait(ChildLog& log);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A child that is a new run of the inspector (on Windows) has an argument of
// its own at the end of its command line: removes it, makes its standard
// output a second way to its log, and returns what writes a protocol line to
// the parent. A forked child (POSIX) is no new run: an empty function there.
std::function<void(const std::string& line)> TakeChildArgument(std::vector<std::string>& arguments);

} // namespace Tarvex::Inspect
