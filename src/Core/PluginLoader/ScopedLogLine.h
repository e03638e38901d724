#pragma once

// ScopedLogLine: an INFO line that is written when its scope ends, so that a
// load logs its outcome on the line that announced it.

#include <glog/logging.h>

#include <sstream>

namespace Tarvex::Core::Utils {

// Collects text and writes it as one INFO line when it goes out of scope, also
// while an exception unwinds. The line carries the file and line it was
// created at.
class ScopedLogLine {
public:
    ScopedLogLine(const char* file, int line) : m_file(file), m_line(line) {}
    ScopedLogLine(const ScopedLogLine&) = delete;
    ScopedLogLine& operator=(const ScopedLogLine&) = delete;
    ~ScopedLogLine() { google::LogMessage(m_file, m_line).stream() << m_stream.str(); }

    std::ostringstream& Stream() { return m_stream; }

private:
    const char* m_file;
    int m_line;
    std::ostringstream m_stream;
};

} // namespace Tarvex::Core::Utils
