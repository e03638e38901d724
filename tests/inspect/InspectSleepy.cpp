// Sleeps in its entry point before it registers: its registration takes far
// longer than its load.
#include <Tarvex/Plugin.h>

#include <chrono>
#include <thread>

using namespace Tarvex::Proc;

namespace {

boost::intrusive_ptr<IFilterResize> CreateResize(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    registrator->RegisterFilterResize("sleepy", &CreateResize);
}
