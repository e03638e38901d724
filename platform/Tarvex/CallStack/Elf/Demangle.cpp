// Demangle: libiberty's demangler with an output callback. Its callback form
// keeps its working state on the stack and hands the text over in small
// pieces, so the callback leaves it with longjmp once the limit is reached:
// only C frames, holding no heap memory, lie between.
#include <Tarvex/CallStack/Elf/Demangle.h>

#include <libiberty/demangle.h>

#include <algorithm>
#include <csetjmp>

namespace Tarvex::Core::Details {
namespace {

struct Output {
    std::string text;
    std::size_t limit = 0;
    bool cut = false;
    std::jmp_buf full;
};

void Append(const char* piece, std::size_t size, void* opaque)
{
    auto& output = *static_cast<Output*>(opaque);
    const std::size_t room = output.limit - output.text.size();
    output.text.append(piece, std::min(size, room));
    if (size > room) {
        output.cut = true;
        std::longjmp(output.full, 1);
    }
}

// Returns whether the name demangled; output holds what was written. Nothing
// with a destructor lives in this frame, which longjmp returns to.
bool Run(const char* name, Output& output)
{
    if (setjmp(output.full) != 0) {
        return true;
    }
    return cplus_demangle_v3_callback(name, DMGL_PARAMS | DMGL_ANSI, Append, &output) != 0;
}

} // namespace

Demangled Demangle(const std::string& name, std::size_t limit)
{
    Output output;
    output.limit = limit;
    output.text.reserve(limit);
    if (!Run(name.c_str(), output)) {
        return {name.substr(0, limit), name.size() > limit};
    }
    return {std::move(output.text), output.cut};
}

} // namespace Tarvex::Core::Details
