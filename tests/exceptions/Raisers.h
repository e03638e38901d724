#pragma once

// The table of ways to raise that the exception tests run through.

#include <array>
#include <ostream>

namespace Tarvex::Testing {

// One way of raising an exception of the family, inside the test program or
// inside the shared test library, with what the raised object must carry.
struct Raiser {
    const char* name;
    void (*raise)();
    bool algorithm; // raises AlgorithmException; otherwise FilterException
    const char* description;
    const char* fileSuffix;
    const char* function;
    const char* dynamicType;
};

inline void PrintTo(const Raiser& raiser, std::ostream* out)
{
    *out << raiser.name;
}

extern const std::array<Raiser, 4> kRaisers;

} // namespace Tarvex::Testing
