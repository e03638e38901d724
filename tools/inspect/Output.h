#pragma once

// Printing of the inspector's report.

#include "Report.h"

#include <ostream>

namespace Tarvex::Inspect {

// The report for people: the module table, then per module what it
// registered, then the creations.
void PrintText(const Report& report, std::ostream& out);

// The same facts as one JSON object with stable keys.
void PrintJson(const Report& report, std::ostream& out);

} // namespace Tarvex::Inspect
