#pragma once

// RunInspector on Windows: splits the POSIX-shell words of the tests itself,
// sets the environment they name, and starts tarvex-inspect with
// CreateProcessW; and the process ids the tests look at.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Tarvex::Testing {

namespace Details {

// The words of text as a POSIX shell splits them, with '...' quoting.
inline std::vector<std::string> ShellWords(const std::string& text)
{
    std::vector<std::string> words;
    std::optional<std::string> word;
    bool quoted = false;
    for (const char c : text) {
        if (c == '\'') {
            quoted = !quoted;
            word = word.value_or("");
        } else if (c == ' ' && !quoted) {
            if (word) {
                words.push_back(std::move(*word));
                word.reset();
            }
        } else {
            word = word.value_or("") + c;
        }
    }
    if (word) {
        words.push_back(std::move(*word));
    }
    return words;
}

// One argument of a Windows command line, quoted as the C run time reads it.
inline std::wstring QuoteArgument(const std::wstring& argument)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

inline std::wstring Wide(const std::string& text)
{
    return std::filesystem::path(text).wstring();
}

// Sets the variables that assignments ("A=1 B=2") or an env command
// ("env -u A") name, and restores them when destroyed.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::string& environment)
    {
        const std::vector<std::string> words = ShellWords(environment);
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] == "env") {
                continue;
            }
            if (words[i] == "-u" && i + 1 < words.size()) {
                Set(words[++i], std::nullopt);
            } else if (const auto equals = words[i].find('='); equals != std::string::npos) {
                Set(words[i].substr(0, equals), words[i].substr(equals + 1));
            }
        }
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const std::string& name, const std::optional<std::string>& value)
    {
        const std::wstring wideName = Wide(name);
        std::optional<std::wstring> previous;
        if (const DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0); length > 0) {
            std::wstring text(length, L'\0');
            text.resize(GetEnvironmentVariableW(wideName.c_str(), text.data(), length));
            previous = std::move(text);
        }
        m_saved.emplace_back(wideName, std::move(previous));
        SetEnvironmentVariableW(wideName.c_str(), value ? Wide(*value).c_str() : nullptr);
    }

    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> m_saved;
};

// What the process writes to handle until every writer has closed it, with
// CR LF read as LF. A read that succeeds with no bytes (a writer wrote none)
// is not the end: only the failed read of a closed pipe is.
inline std::string ReadAll(HANDLE handle)
{
    std::string text;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &count, nullptr)) {
        text.append(buffer, count);
    }
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
        text.erase(at, 1);
    }
    return text;
}

} // namespace Details

inline Result RunInspector(const std::string& arguments, const std::string& environment = {})
{
    const Details::ScopedEnvironment scoped(environment);
    const std::wstring program = std::filesystem::path(TARVEX_INSPECT).make_preferred().wstring();
    std::wstring commandLine = Details::QuoteArgument(program);
    for (const std::string& word : Details::ShellWords(arguments)) {
        commandLine += L" " + Details::QuoteArgument(Details::Wide(word));
    }

    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inheritable, 0) || !CreatePipe(&errRead, &errWrite, &inheritable, 0)) {
        ADD_FAILURE() << "CreatePipe failed";
        return {};
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    Result result;
    if (!started) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    } else {
        std::string err;
        std::thread errReader([&] { err = Details::ReadAll(errRead); });
        result.out = Details::ReadAll(outRead);
        errReader.join();
        result.err = std::move(err);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        // An unhandled exception ends a process with its code: the inspector died.
        result.status = code >= 0xC0000000 ? -1 : static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
}

using ProcessId = DWORD;

inline ProcessId CurrentProcessId()
{
    return GetCurrentProcessId();
}

// True when no running process has the id.
inline bool ProcessGone(ProcessId id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) {
        return true;
    }
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

inline const std::string kAbortHow = "crashed: abort";
inline const std::string kAbortDetail = "exit status 3";

} // namespace Tarvex::Testing
