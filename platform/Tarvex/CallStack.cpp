// GetCallStack: the calling thread's stack as text, one frame per line with
// function names. The Windows implementation is in Windows/CallStack.inc;
// the ELF implementation is in Posix/CallStack.inc.
#include <Tarvex/Exception.h>

#if defined(_WIN32)
#include "Windows/CallStack.inc"
#else
#include "Posix/CallStack.inc"
#endif
