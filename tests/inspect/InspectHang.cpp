// Hangs in its entry point, as a plugin waiting for something that never
// comes. It first writes its process id to $INSPECT_HANG_PID_FILE, so that a
// test can tell whether the process is gone; after five minutes it gives up.
#include <Tarvex/Plugin.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

TARVEX_PLUGIN_EXPORT void FilterRegistrator(Tarvex::Proc::IFilterFactoryRegistrator*)
{
    if (const char* file = std::getenv("INSPECT_HANG_PID_FILE")) {
        std::ofstream(file) << ::getpid() << '\n';
    }
    std::this_thread::sleep_for(std::chrono::minutes(5));
}
