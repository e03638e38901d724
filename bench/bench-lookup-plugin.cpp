// Plugin module of bench-lookup: several Resize implementations, so that a
// lookup by name scans a list, and creators that build nothing, so that a
// creation costs the lookup and the call.

#include <Tarvex/Plugin.h>

#include <string>

namespace {

boost::intrusive_ptr<Tarvex::Proc::IFilterResize> CreateNothing(const Tarvex::Proc::StreamVideoPtr&, const Tarvex::Proc::EffectFactoryPtr&)
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(Tarvex::Proc::IFilterFactoryRegistrator* registrator)
{
    for (int index = 0; index < 8; ++index) {
        registrator->RegisterFilterResize("resize" + std::to_string(index), &CreateNothing);
    }
}
