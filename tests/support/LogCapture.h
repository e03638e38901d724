#pragma once

// glog set-up for test programs, and a sink that collects log lines.
#include <glog/logging.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace Tarvex::Testing {

// Initialises glog to write to stderr. With TZ unset, glibc re-reads the zone
// on every mktime that glog makes per line, freeing and reallocating its copy
// of TZ under a lock of its own that ThreadSanitizer cannot see, so lines
// logged from several threads are reported as a race inside glibc. Naming the
// default zone file explicitly keeps the same zone and avoids that path.
inline void InitTestLogging(const char* program)
{
#if !defined(_WIN32)
    setenv("TZ", ":/etc/localtime", 0);
#endif
    FLAGS_logtostderr = true;
    google::InitGoogleLogging(program);
}

// Collects the glog lines written while it exists.
struct LogLine {
    google::LogSeverity severity;
    std::string file; // as compiled: relative to the source tree
    int line;
    std::string text;
};

class LogCapture : public google::LogSink {
public:
    LogCapture() { google::AddLogSink(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() override { google::RemoveLogSink(this); }

    void send(google::LogSeverity severity, const char* fullFilename, const char* /*baseFilename*/, int line, const google::LogMessageTime& /*time*/,
              const char* message, size_t length) override
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(LogLine{severity, fullFilename, line, std::string(message, length)});
    }

    std::vector<LogLine> Lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

    // The texts only, in the order they were written.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const LogLine& line : Lines()) {
            texts.push_back(line.text);
        }
        return texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

} // namespace Tarvex::Testing
