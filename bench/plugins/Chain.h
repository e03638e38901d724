#pragma once

// The calls of the bench's chain modules: each calls the next one's
// BenchRaiseThrough, and the innermost raises through the factory.

#include <Tarvex/Proc/IFilterFactory.h>

#include <string>

namespace Tarvex::Bench {

// The next module's BenchRaiseThrough and what follows it; null for the innermost.
struct Chain {
    bool (*raiseThrough)(Proc::IFilterFactory* factory, const std::string& implName, const Chain* next);
    const Chain* next;
};

} // namespace Tarvex::Bench
