#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h needs it.
// ScopedLogLine: an INFO line that is written when its scope ends, so that a
// load logs its outcome on the line that announced it.

#include "Core/PluginLoader/InfoLogged.h"

#include <glog/logging.h>

#include <optional>
#include <sstream>

namespace Tarvex::Core::Utils {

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

} // namespace Tarvex::Core::Utils
