// A module built three times under distinct names, called one through the
// other: the innermost asks the factory for a Resize filter, so that a raised
// stack passes through all three.
#include "Chain.h"

#include <Tarvex/Exception.h>
#include <Tarvex/Plugin.h>

TARVEX_PLUGIN_EXPORT bool BenchRaiseThrough(Tarvex::Proc::IFilterFactory* factory, const std::string& implName, const Tarvex::Bench::Chain* next)
{
    if (next != nullptr) {
        const bool created = next->raiseThrough(factory, implName, next->next);
        // Keeps this frame: the call above is no tail call.
        asm volatile("" ::: "memory");
        return created;
    }
    try {
        factory->CreateFilterResize(nullptr, implName);
        return true;
    } catch (const Tarvex::Exception&) {
        return false;
    }
}
