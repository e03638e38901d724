#pragma once

// Not for hosts: installed only because Raise.h needs it.
// AttachCallStack: adds the raising thread's stack to an exception of the family.

#include "Proc/Filters/Exceptions/Exceptions.h"

namespace Tarvex::Proc {

// Attaches the calling thread's stack to the exception.
template <class E>
const E& AttachCallStack(const E& exception)
{
    return exception << ErrorCallStack(GetCallStack());
}

} // namespace Tarvex::Proc
