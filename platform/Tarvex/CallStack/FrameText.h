// FrameText: the text of one stack frame on every system,
// "function at file:line (module+0xoffset)", at most kMaxFrameText bytes of
// printable ASCII (AsciiText): other bytes are escaped as \xNN, and a part
// too long for the frame is cut with "…".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tarvex::Core::Details {

constexpr std::size_t kMaxFrameText = 1024;

// A function's name as shown; cut when it goes on past the text.
struct Demangled {
    std::string text;
    bool cut = false;
};

// Shows at most limit bytes of a function's name as the module's symbols
// hold it: demangled when it is mangled, else as it is.
using ShowName = Demangled (*)(const std::string& name, std::size_t limit);

// A function symbol's name as read (empty when unknown), cut when it was
// too long to read whole.
struct SymbolName {
    std::string name;
    bool cut = false;
};

// Where a frame's code lies: its function, its source file and line (empty
// file when unknown), and its module's file name and the offset from the
// module's load address (without a module, the address itself).
struct FramePlace {
    SymbolName function;
    std::string file;
    int line = 0;
    std::string_view module;
    std::uintptr_t offset = 0;
};

// show gives the function's name the room that the other parts leave.
std::string FrameText(const FramePlace& place, ShowName show);

} // namespace Tarvex::Core::Details
