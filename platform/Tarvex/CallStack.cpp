// GetCallStack: the calling thread's stack as text, one frame per line with
// function names. DbgHelp names the frames on Windows; the ELF implementation
// is in Posix/CallStack.inc.
#include <Tarvex/Exception.h>

#if defined(_WIN32)

#include <boost/stacktrace.hpp>

#include <cstddef>

namespace Tarvex {

std::string GetCallStack()
{
    return boost::stacktrace::to_string(boost::stacktrace::stacktrace(1, static_cast<std::size_t>(-1)));
}

} // namespace Tarvex

#else
#include "Posix/CallStack.inc"
#endif
