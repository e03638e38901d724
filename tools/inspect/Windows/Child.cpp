// Child processes on Windows: a new run of the inspector with its own command
// line and --run-task, which reads the task from its standard input and
// writes the protocol lines to its standard output, both pipes to the parent;
// its standard error is a third pipe, read as its log.
#include "../Child.h"

#include "../Isolation.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>
#include <thread>

namespace Tarvex::Inspect {

namespace {

constexpr const char* kChildArgument = "--run-task";

[[noreturn]] void RaiseLastError(const char* what)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// A pipe whose one end the child inherits.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

Pipe MakePipe(bool childReads)
{
    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    Pipe pipe;
    if (!CreatePipe(&pipe.read, &pipe.write, &inheritable, 0)) {
        RaiseLastError("CreatePipe");
    }
    SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

void WriteAll(HANDLE handle, const std::string& text)
{
    for (std::size_t written = 0; written < text.size();) {
        DWORD count = 0;
        if (!WriteFile(handle, text.data() + written, static_cast<DWORD>(text.size() - written), &count, nullptr)) {
            return; // the child is gone; its end tells the parent why
        }
        written += count;
    }
}

// Appends what the pipe holds now to text, without waiting; false once the
// writer has closed it.
bool ReadAvailable(HANDLE pipe, std::string& text)
{
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            return false;
        }
        if (available == 0) {
            return true;
        }
        char buffer[4096];
        DWORD count = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &count, nullptr) || count == 0) {
            return false;
        }
        text.append(buffer, count);
    }
}

// How a process that ended with code ended. An unhandled exception ends it
// with the exception's code, abort with 3.
ChildEnd DescribeExit(DWORD code)
{
    if (code == 3) {
        return {.kind = ChildEnd::Kind::Abort, .number = code, .detail = "exit status 3"};
    }
    if (code >= 0xC0000000) {
        return {.kind = ChildEnd::Kind::Exception, .number = code, .detail = {}};
    }
    return {.kind = ChildEnd::Kind::Exited, .number = code, .detail = {}};
}

} // namespace

struct Child::State {
    HANDLE process = nullptr;
    HANDLE output = nullptr; // the read end of the child's standard output
    HANDLE errors = nullptr; // the read end of its standard error
    bool collected = false;
};

Child::Child(const boost::json::value& task) : m_state(std::make_unique<State>())
{
    const Pipe input = MakePipe(/*childReads=*/true);
    const Pipe output = MakePipe(/*childReads=*/false);
    const Pipe errors = MakePipe(/*childReads=*/false);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.read;
    startup.hStdOutput = output.write;
    startup.hStdError = errors.write;
    std::wstring commandLine = std::wstring(GetCommandLineW()) + L" " + std::wstring(kChildArgument, kChildArgument + std::strlen(kChildArgument));
    std::cout.flush();
    std::fflush(nullptr);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, /*bInheritHandles=*/TRUE, 0, nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    CloseHandle(input.read);
    CloseHandle(output.write);
    CloseHandle(errors.write);
    if (!started) {
        CloseHandle(input.write);
        CloseHandle(output.read);
        CloseHandle(errors.read);
        SetLastError(error);
        RaiseLastError("CreateProcessW");
    }
    CloseHandle(process.hThread);
    m_state->process = process.hProcess;
    m_state->output = output.read;
    m_state->errors = errors.read;
    WriteAll(input.write, boost::json::serialize(task));
    CloseHandle(input.write);
}

Child::~Child()
{
    if (!m_state->collected) {
        Kill();
        std::string ignored;
        Wait(ignored);
    }
    CloseHandle(m_state->output);
    CloseHandle(m_state->errors);
    CloseHandle(m_state->process);
}

Child::Read Child::ReadUntil(std::string& text, std::string& log, std::chrono::steady_clock::time_point deadline)
{
    // An anonymous pipe cannot be waited on: look every few milliseconds.
    for (;;) {
        ReadAvailable(m_state->errors, log);
        DWORD available = 0;
        if (!PeekNamedPipe(m_state->output, nullptr, 0, nullptr, &available, nullptr)) {
            return Read::Ended; // the child closed its end
        }
        if (available > 0) {
            char buffer[4096];
            DWORD count = 0;
            if (!ReadFile(m_state->output, buffer, std::min<DWORD>(available, sizeof buffer), &count, nullptr) || count == 0) {
                return Read::Ended;
            }
            text.append(buffer, count);
            return Read::Some;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Read::TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Child::Kill()
{
    TerminateProcess(m_state->process, 1);
}

ChildEnd Child::Wait(std::string& log)
{
    WaitForSingleObject(m_state->process, INFINITE);
    m_state->collected = true;
    // What the child wrote last; a program it started may hold the pipe open.
    ReadAvailable(m_state->errors, log);
    DWORD code = 0;
    GetExitCodeProcess(m_state->process, &code);
    return DescribeExit(code);
}

bool TakeChildArgument(std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.back() != kChildArgument) {
        return false;
    }
    arguments.pop_back();
    // The protocol is bytes: no CR before each LF.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
}

} // namespace Tarvex::Inspect
