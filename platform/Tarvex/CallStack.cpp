// GetCallStack: the calling thread's stack as text, one frame per line with
// function names. The Windows implementation is in Windows/CallStack.inc;
// the ELF implementation is in Elf/CallStack.inc.
#include <Tarvex/Exception.h>

#if defined(_WIN32)
#include "Windows/CallStack.inc"
#elif defined(TARVEX_ELF)
#include "Elf/CallStack.inc"
#else
#error "GetCallStack has no implementation for this system's binaries"
#endif
