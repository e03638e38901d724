#include <Tarvex/Exception.h>

#include <boost/core/demangle.hpp>

#if defined(_WIN32)
#include <boost/stacktrace.hpp>
#else
#include <backtrace.h>
#include <link.h>
#endif

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <utility>

namespace Tarvex {

#if defined(_WIN32)

std::string GetCallStack()
{
    return boost::stacktrace::to_string(boost::stacktrace::stacktrace(1, static_cast<std::size_t>(-1)));
}

#else

namespace {

// Counts of module loads and unloads in the process so far; they change
// exactly when the set of loaded modules changes.
using ModuleGeneration = std::pair<unsigned long long, unsigned long long>;

ModuleGeneration CurrentModuleGeneration()
{
    ModuleGeneration generation;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            *static_cast<ModuleGeneration*>(data) = {info->dlpi_adds, info->dlpi_subs};
            return 1; // every entry carries the same counts
        },
        &generation);
    return generation;
}

// A libbacktrace state reads the list of loaded modules once, at its first
// use, and is never freed. So one state is shared by every capture, and a new
// one is made only when modules were loaded or unloaded since: frames in a
// plugin opened later are named too, and the number of states stays bounded
// by the number of module loads.
backtrace_state* State()
{
    static std::mutex mutex;
    static backtrace_state* state = nullptr;
    static ModuleGeneration stateGeneration;

    const ModuleGeneration generation = CurrentModuleGeneration();
    const std::lock_guard lock(mutex);
    if (state == nullptr || generation != stateGeneration) {
        state = backtrace_create_state(nullptr, /*threaded=*/1, nullptr, nullptr);
        stateGeneration = generation;
    }
    return state;
}

struct Capture {
    backtrace_state* state = nullptr;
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
        backtrace_syminfo(capture.state, pc, AppendSymbol, IgnoreError, data);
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
    capture.state = State();
    if (capture.state != nullptr) {
        backtrace_full(capture.state, /*skip=*/1, AppendFrame, IgnoreError, &capture);
    }
    return std::move(capture.text).str();
}

#endif

} // namespace Tarvex
