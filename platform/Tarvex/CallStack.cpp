#include <Tarvex/Exception.h>

#include <boost/core/demangle.hpp>

#if defined(_WIN32)
#include <boost/stacktrace.hpp>
#else
#include <backtrace.h>
#endif

#include <cstdint>
#include <sstream>

namespace Tarvex {

#if defined(_WIN32)

std::string GetCallStack()
{
    return boost::stacktrace::to_string(boost::stacktrace::stacktrace(1, static_cast<std::size_t>(-1)));
}

#else

namespace {

// One state for the whole process: libbacktrace never frees a state, so it is
// made once, thread-safe, and shared by every capture.
backtrace_state* State()
{
    static backtrace_state* const state = backtrace_create_state(nullptr, /*threaded=*/1, nullptr, nullptr);
    return state;
}

struct Capture {
    std::ostringstream text;
    unsigned int frame = 0;
};

void AppendSymbol(void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t)
{
    auto& capture = *static_cast<Capture*>(data);
    capture.text << (symbol != nullptr ? boost::core::demangle(symbol) : std::string("??"));
}

void IgnoreError(void*, const char*, int) {}

int AppendFrame(void* data, std::uintptr_t pc, const char* file, int line, const char* function)
{
    auto& capture = *static_cast<Capture*>(data);
    capture.text << '#' << capture.frame++ << ' ';
    if (function != nullptr) {
        capture.text << boost::core::demangle(function);
    } else {
        // No debug information: fall back to the symbol tables, which also
        // name functions of hidden visibility.
        backtrace_syminfo(State(), pc, AppendSymbol, IgnoreError, data);
    }
    if (file != nullptr) {
        capture.text << " at " << file << ':' << line;
    }
    capture.text << '\n';
    return 0;
}

} // namespace

std::string GetCallStack()
{
    Capture capture;
    if (backtrace_state* state = State()) {
        backtrace_full(state, /*skip=*/1, AppendFrame, IgnoreError, &capture);
    }
    return std::move(capture.text).str();
}

#endif

} // namespace Tarvex
