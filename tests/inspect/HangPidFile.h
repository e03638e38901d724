#pragma once

// The file in which the hanging fixtures (InspectHang, InspectFork) write the
// id of the process that hangs, so that a test can tell whether that process
// is gone. They hang while the file is there: removing it ends them, where
// killing by the id could hit another process that has taken the id since.
#include "InspectRunner.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace Tarvex::Testing {

class HangPidFile {
public:
    HangPidFile() : m_path(::testing::TempDir() + "inspect-hang-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(++s_files) + ".pid")
    {
        std::filesystem::remove(m_path);
    }
    // Whatever the test found, no hanging process outlives it for long.
    ~HangPidFile() { std::filesystem::remove(m_path); }

    const std::string& Path() const { return m_path; }

    // The process id, or 0 before the fixture wrote it.
    ProcessId Pid() const
    {
        ProcessId pid = 0;
        std::ifstream(m_path) >> pid;
        return pid;
    }

    // Waits until the fixture hangs; its process id.
    ProcessId WaitForPid() const
    {
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < deadline;) {
            if (const ProcessId pid = Pid(); pid > 0) {
                return pid;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

private:
    static inline int s_files = 0;
    std::string m_path;
};

} // namespace Tarvex::Testing
