#pragma once

// Isolated runs and the channel they report through.

#include <boost/json/value.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

// What an isolated run reports through: the phase it is in (named when the run
// dies) and its results, in order.
class Channel {
public:
    virtual void Phase(const std::string& what) = 0;
    virtual void Send(const boost::json::value& message) = 0;

protected:
    ~Channel() = default;
};

struct IsolatedRun {
    std::vector<boost::json::value> messages; // what was sent before the run ended
    // Empty when the run completed, else e.g. "crashed: signal 11 while loading
    // X through FilterRegistrator (Segmentation fault)".
    std::string failure;
};

// Runs body in a child process on POSIX, so that a crash or abort in plugin
// code ends only that run. On Windows body runs in this process.
IsolatedRun RunIsolated(const std::function<void(Channel&)>& body);

} // namespace Tarvex::Inspect
