#pragma once

// The default creation of each typed kind.

#include "FilterKind.h"
#include "Inputs.h"

#include <Tarvex/Proc/IFilterFactory.h>

#include <string>

namespace Tarvex::Inspect {

// Creates implementation implName of kind through factory (Orphan, which no
// factory operation builds, only as ImplNames::DEFAULT, through the first
// orphan creator that the filter factory's modules register); true when it
// built a filter. A kind of FilterKinds.def without its case fails to compile
// (-Wswitch).
bool CreateTyped(FilterKind kind, Proc::IFilterFactory& factory, const Inputs& in, const std::string& implName);

} // namespace Tarvex::Inspect
