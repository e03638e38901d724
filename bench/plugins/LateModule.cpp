// A module opened only after the first failed lookup, built 20 times under
// distinct names: it asks the factory for a Resize filter from its own code,
// so that a raised stack passes through it.
#include <Tarvex/Exception.h>
#include <Tarvex/Plugin.h>

#include <string>

TARVEX_PLUGIN_EXPORT bool BenchCreateThrough(Tarvex::Proc::IFilterFactory* factory, const std::string& implName)
{
    try {
        factory->CreateFilterResize(nullptr, implName);
        return true;
    } catch (const Tarvex::Exception&) {
        return false;
    }
}
