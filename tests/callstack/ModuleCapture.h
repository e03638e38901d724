#pragma once

// Opens a fixture module of the call-stack tests and captures a stack inside it.

#include <filesystem>
#include <string>

namespace Tarvex::Testing {

// The stack captured by the module's exported CaptureInLateModule, which calls
// a hidden function that captures, and the module's load address.
struct ModuleCapture {
    std::string stack;
    void* base = nullptr;
};

// Whether the module file is open in the process.
bool IsOpen(const char* file);

// Opens the module, captures through its CaptureInLateModule and, when close
// is set, closes it again. Adds a test failure when the module cannot be used.
ModuleCapture CaptureInModule(const std::filesystem::path& file, bool close = false);

// Closes the module once, as a CaptureInModule without close left it open.
void CloseModule(const char* file);

// A folder of this process's own in the temporary folder, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace Tarvex::Testing
