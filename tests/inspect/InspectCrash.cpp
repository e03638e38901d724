// Aborts in its entry point, as a broken plugin would.
#include <Tarvex/Plugin.h>

#include <cstdlib>

TARVEX_PLUGIN_EXPORT void FilterRegistrator(Tarvex::Proc::IFilterFactoryRegistrator*)
{
    std::abort();
}
