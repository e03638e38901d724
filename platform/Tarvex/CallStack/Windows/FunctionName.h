#pragma once

// FunctionName: a function's name as an image's own tables give it, and
// which table gave it; what the readers of those tables (CoffSymbols, the
// exports in FunctionNames) hand back.
#include <cstddef>
#include <string>

namespace Tarvex::Core::Details {

// Longest name read from an image; longer ones are cut.
inline constexpr std::size_t kMaxSymbolName = 4096;

enum class NameSource {
    None,
    SymbolTable, // the COFF symbol table: every function the linker kept a symbol for
    Export,      // the export directory: exported functions only
};

struct FunctionName {
    std::string name; // as the image holds it, mangled or not
    NameSource source = NameSource::None;
};

} // namespace Tarvex::Core::Details
