#pragma once

// Failure: an exception as the inspector reports it.

#include <string>

namespace Tarvex::Inspect {

struct Failure {
    std::string description;
    std::string location; // "function (file:line)", when the exception carries one
};

// Describes the exception being handled: the description that the module's
// exceptions carry, else what(), else Boost's diagnostic text.
Failure DescribeCurrentException();

} // namespace Tarvex::Inspect
