#pragma once

// The default creation of each typed kind.

#include "FilterKind.h"
#include "Inputs.h"

#include <Tarvex/Proc/IFilterFactory.h>

namespace Tarvex::Inspect {

// Creates the default implementation of kind through factory (Orphan, which
// no factory operation builds, through the first orphan creator that the
// filter factory's modules register); true when it built a filter. A kind of
// FilterKinds.def without its case fails to compile (-Wswitch).
bool CreateTyped(FilterKind kind, Proc::IFilterFactory& factory, const Inputs& in);

} // namespace Tarvex::Inspect
