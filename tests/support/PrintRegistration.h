#pragma once

// How GoogleTest prints a Registration: its four fields.

#include "Proc/Filters/FilterFactory/Registration.h"

#include <ostream>

namespace Tarvex::Proc {

inline void PrintTo(const Registration& registration, std::ostream* out)
{
    *out << "{" << registration.kind << ", " << registration.implName << ", " << registration.module << (registration.isDefault ? ", default}" : "}");
}

} // namespace Tarvex::Proc
