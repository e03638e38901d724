// Plugin module of the asynchronous-load figures, built under each name of the
// factory's list: its registration takes 20 ms.
#include <Tarvex/Plugin.h>

#include <chrono>
#include <thread>

using namespace Tarvex::Proc;

namespace {

boost::intrusive_ptr<IFilterResize> CreateNothing(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    registrator->RegisterFilterResize("slow", &CreateNothing);
}
