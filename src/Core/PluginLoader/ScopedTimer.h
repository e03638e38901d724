#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h needs it.
// ScopedTimer: adds the time a scope took to a duration, as the loader times
// each module's load and registration.

#include <chrono>

namespace Tarvex::Core::Utils {

// Adds the steady-clock time from its construction to the end of its scope to
// the given duration, also while an exception unwinds.
class ScopedTimer {
public:
    explicit ScopedTimer(std::chrono::nanoseconds& total) : m_total(total), m_start(std::chrono::steady_clock::now()) {}
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;
    ~ScopedTimer() { m_total += std::chrono::steady_clock::now() - m_start; }

private:
    std::chrono::nanoseconds& m_total;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace Tarvex::Core::Utils
