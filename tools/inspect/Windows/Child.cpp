// Child processes on Windows: a new run of the inspector with its own command
// line and --run-task, which reads the task from its standard input and
// writes the protocol lines to its standard output as started, both pipes to
// the parent; its standard error is a third pipe, read as its log, and its
// standard output becomes a second way to it.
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
    if (!CreatePipe(&pipe.read, &pipe.write, &inheritable, ChildLog::kPart)) {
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

// Reads at most size bytes of what the pipe holds now into buffer, without
// waiting: how many, 0 for none yet, -1 once the writer has closed it.
long ReadSome(HANDLE pipe, char* buffer, DWORD size)
{
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        return -1;
    }
    DWORD count = 0;
    if (available > 0 && (!ReadFile(pipe, buffer, std::min(available, size), &count, nullptr) || count == 0)) {
        return -1;
    }
    return static_cast<long>(count);
}

// Passes to append what the pipe holds now and no more: what a process that the
// child started writes after the child has ended is not waited for.
template <class Append>
void ReadHeld(HANDLE pipe, std::string& buffer, const Append& append)
{
    DWORD held = 0;
    if (!pipe || !PeekNamedPipe(pipe, nullptr, 0, nullptr, &held, nullptr)) {
        return;
    }
    for (long count; held > 0 && (count = ReadSome(pipe, buffer.data(), std::min(static_cast<DWORD>(buffer.size()), held))) > 0; held -= static_cast<DWORD>(count)) {
        append(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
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
    HANDLE output = nullptr; // the read end of the protocol pipe, nullptr once it is closed
    HANDLE errors = nullptr; // the read end of the log pipe
    bool ended = false;
    std::string buffer = std::string(ChildLog::kPart, '\0');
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
    if (!m_state->ended) {
        Kill();
        ChildLog ignored;
        Wait(ignored);
    }
    if (m_state->output) {
        CloseHandle(m_state->output);
    }
    CloseHandle(m_state->errors);
    CloseHandle(m_state->process);
}

Child::Read Child::ReadUntil(std::string& text, ChildLog& log, std::chrono::steady_clock::time_point deadline)
{
    State& state = *m_state;
    // An anonymous pipe cannot be waited on: look again whenever the child
    // has not ended within a few milliseconds.
    for (;;) {
        if (state.ended) {
            // All that the child wrote is in the pipes by now.
            ReadHeld(state.output, state.buffer, [&](std::string_view bytes) { text.append(bytes); });
            ReadHeld(state.errors, state.buffer, [&](std::string_view bytes) { log.Append(bytes); });
            return Read::Ended;
        }
        // One buffer at a time, so that a child that writes without end
        // cannot keep the deadline from being seen.
        const long logged = ReadSome(state.errors, state.buffer.data(), static_cast<DWORD>(state.buffer.size()));
        log.Append(std::string_view(state.buffer.data(), static_cast<std::size_t>(std::max(logged, 0L))));
        if (state.output) {
            const long count = ReadSome(state.output, state.buffer.data(), static_cast<DWORD>(state.buffer.size()));
            if (count > 0) {
                text.append(state.buffer.data(), static_cast<std::size_t>(count));
                return Read::Some;
            }
            if (count < 0) {
                // The child is ending; its end is what completes the run.
                CloseHandle(state.output);
                state.output = nullptr;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Read::TimedOut;
        }
        state.ended = WaitForSingleObject(state.process, logged > 0 ? 0 : 5) == WAIT_OBJECT_0;
    }
}

void Child::Kill()
{
    if (!m_state->ended) {
        TerminateProcess(m_state->process, 1);
    }
}

ChildEnd Child::Wait(ChildLog& log)
{
    State& state = *m_state;
    if (!state.ended) {
        WaitForSingleObject(state.process, INFINITE);
        state.ended = true;
        ReadHeld(state.errors, state.buffer, [&](std::string_view bytes) { log.Append(bytes); });
    }
    DWORD code = 0;
    GetExitCodeProcess(state.process, &code);
    return DescribeExit(code);
}

std::function<void(const std::string&)> TakeChildArgument(std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.back() != kChildArgument) {
        return {};
    }
    arguments.pop_back();
    // The protocol lines go through a handle that no process a module starts
    // inherits; what a module prints to standard output is its log.
    HANDLE protocol = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &protocol, 0, /*bInheritHandle=*/FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        RaiseLastError("DuplicateHandle");
    }
    _dup2(_fileno(stderr), _fileno(stdout));
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    // The task, the protocol and the log are bytes: no CR before each LF.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return [protocol](const std::string& line) { WriteAll(protocol, line); };
}

} // namespace Tarvex::Inspect
