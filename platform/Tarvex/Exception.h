#pragma once

// Exception, the base of every exception the host's components raise, and
// GetCallStack.

#include <Tarvex/PlatformExport.h>
#include <Tarvex/Visibility.h>

#include <boost/exception/exception.hpp>

#include <exception>
#include <string>

#if defined(_MSC_VER)
// The two bases are header-only classes without DLL interface, which is safe
// for classes of the standard library and of Boost.
#pragma warning(push)
#pragma warning(disable : 4275)
#endif

namespace Tarvex {

// Base of every exception the host's components raise. It carries no text of
// its own: information travels as Boost.Exception error infos.
class TARVEX_PLATFORM_EXPORT Exception : public virtual std::exception, public virtual boost::exception {
public:
    Exception();
    // Copies the error infos too (they are shared, not deep-copied).
    Exception(const Exception& other);
    ~Exception() override;
};

// The calling thread's stack, one frame per line
// ("#N function at file:line (module+0xoffset)"), with function names. Each
// part is left out or replaced on its own when it cannot be read: a frame
// without a known function reads "??", with " at file:line" after it when
// its line could be read nonetheless; a frame whose module file cannot be
// trusted reads "?? (module+0xoffset)". Each frame's text after "#N " is at
// most 1,024 bytes of printable ASCII: other bytes are written as `\xNN`,
// and a part too long for the bound is cut with "…". Any thread. It keeps
// the text of each frame it described while the frame's module stays loaded
// (on ELF systems with the module's file open): at most one such text per
// return address met. A module's texts are freed when it unloads; on
// Windows every module's texts are freed when any module unloads. Throws
// std::bad_alloc only.
TARVEX_PLATFORM_EXPORT std::string GetCallStack();

} // namespace Tarvex

#if defined(_MSC_VER)
#pragma warning(pop)
#endif
