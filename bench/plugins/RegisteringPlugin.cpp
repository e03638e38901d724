// Plugin module of the figure of creations during registrations, built under
// each name of the factory's list: registers a Resize creator at once, then
// 3000 more, one every 100 microseconds.
#include <Tarvex/Plugin.h>

#include <chrono>
#include <string>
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
    registrator->RegisterFilterResize("first", &CreateNothing);
    for (int index = 0; index < 3000; ++index) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        registrator->RegisterFilterResize("resize" + std::to_string(index), &CreateNothing);
    }
}
