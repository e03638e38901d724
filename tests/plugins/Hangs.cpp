// An entry point that never returns, as a plugin stuck in its registration.
#include <Tarvex/Plugin.h>

#include <chrono>
#include <thread>

TARVEX_PLUGIN_EXPORT void FilterRegistrator(Tarvex::Proc::IFilterFactoryRegistrator*)
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}
