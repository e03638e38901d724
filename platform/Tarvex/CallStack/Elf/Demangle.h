// Demangle: a C++ symbol name in words, in bounded time and memory whatever
// the name: the output stops at a given length, however long the full text
// would be (a short name can stand for gigabytes of nested templates).
#pragma once

#include <Tarvex/CallStack/FrameText.h>

#include <cstddef>
#include <string>

namespace Tarvex::Core::Details {


// At most limit bytes of the demangled name; the name itself when it is no
// C++ symbol name.
Demangled Demangle(const std::string& name, std::size_t limit);

} // namespace Tarvex::Core::Details
