// An extra module of the many-modules figure, copied under 200 names: one
// Resize registration.
#include <Tarvex/Plugin.h>

using namespace Tarvex::Proc;

namespace {

boost::intrusive_ptr<IFilterResize> CreateNothing(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize("extra", &CreateNothing);
}
