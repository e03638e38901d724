#pragma once

#include <glog/logging.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvex::Core::Utils {

// The items, each passed through the formatter, with the separator between them.
inline std::string Join(const std::vector<std::string>& items, const std::string& separator,
                        const std::function<std::string(const std::string&)>& formatter = [](const std::string& item) { return item; })
{
    std::ostringstream stream;
    for (const std::string& item : items) {
        stream << formatter(item) << separator;
    }
    std::string text = stream.str();
    if (!text.empty()) {
        text.resize(text.size() - separator.size());
    }
    return text;
}

// Whether glog keeps INFO lines, writing them or handing them to sinks. glog
// builds a whole message (time stamp, time zone) before it drops a line, so
// the loader builds none that glog would drop.
inline bool InfoLogged()
{
    return google::GLOG_INFO >= FLAGS_minloglevel;
}

// An INFO line written only when glog keeps INFO lines; else its stream
// expression is not evaluated.
#define TARVEX_LOG_INFO LOG_IF(INFO, ::Tarvex::Core::Utils::InfoLogged())

// Collects text and writes it as one INFO line when it goes out of scope, also
// while an exception unwinds. The line carries the file and line it was
// created at. When glog drops INFO lines it collects nothing.
class ScopedLogLine {
public:
    ScopedLogLine(const char* file, int line) : m_file(file), m_line(line)
    {
        if (InfoLogged()) {
            m_stream.emplace();
        }
    }
    ScopedLogLine(const ScopedLogLine&) = delete;
    ScopedLogLine& operator=(const ScopedLogLine&) = delete;
    ~ScopedLogLine()
    {
        if (m_stream) {
            google::LogMessage(m_file, m_line).stream() << m_stream->str();
        }
    }

    template <class... Parts>
    void Append(const Parts&... parts)
    {
        if (m_stream) {
            (*m_stream << ... << parts);
        }
    }

private:
    const char* m_file;
    int m_line;
    std::optional<std::ostringstream> m_stream;
};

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
