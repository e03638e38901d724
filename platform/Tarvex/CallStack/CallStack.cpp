// GetCallStack: the calling thread's stack as text, one frame per line with
// function names. Each system defines the two hooks declared here in its own
// file, included below: Elf/CallStack.inc walks the stack with the system
// unwinder and reads the modules' ELF files, Windows/CallStack.inc walks it
// with RtlCaptureStackBackTrace and reads the images and DbgHelp. Both write
// frames by one rule (FrameText.h) and join them into lines (StackText.h).
#include <Tarvex/Exception.h>

#include <boost/config.hpp>

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace Tarvex::Core::Details {

// Fills frames with the calling thread's return addresses, innermost first,
// from GetCallStack's caller on, and returns their count. Deeper stacks are
// cut, as their innermost frames are the ones that tell. Never inlined, so
// that the frames it skips are its own and GetCallStack's.
BOOST_NOINLINE std::size_t CaptureReturnAddresses(std::span<void*> frames);

// The stack text of the return addresses, innermost first. Any thread.
std::string DescribeStack(std::span<void* const> frames);

} // namespace Tarvex::Core::Details

#if defined(_WIN32)
#include "Windows/CallStack.inc"
#elif defined(TARVEX_ELF)
#include "Elf/CallStack.inc"
#else
#error "GetCallStack has no implementation for this system's binaries"
#endif

namespace Tarvex {

std::string GetCallStack()
{
    std::array<void*, 256> frames{};
    const std::size_t count = Core::Details::CaptureReturnAddresses(frames);
    return Core::Details::DescribeStack(std::span<void* const>(frames.data(), count));
}

} // namespace Tarvex
