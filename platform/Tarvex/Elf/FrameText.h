// FrameText: the text of one stack frame on ELF systems,
// "function at file:line (module+0xoffset)", at most kMaxFrameText bytes of
// printable ASCII: other bytes are escaped as \xNN, and a part too long for
// the frame is cut with "…".
#pragma once

#include <Tarvex/Elf/SymbolTable.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tarvex {

constexpr std::size_t kMaxFrameText = 1024;

// Where a frame's code lies: its function's symbol name (mangled or not,
// empty when unknown), its source file and line (empty file when unknown),
// and its module's file name and the offset from the module's load address
// (without a module, the address itself).
struct FramePlace {
    SymbolName function;
    std::string file;
    int line = 0;
    std::string_view module;
    std::uintptr_t offset = 0;
};

std::string FrameText(const FramePlace& place);

} // namespace Tarvex
