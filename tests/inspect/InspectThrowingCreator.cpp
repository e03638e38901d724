// Registers a Resize implementation whose creator throws: its default creation
// fails.
#include <Tarvex/Plugin.h>

#include <stdexcept>

using namespace Tarvex::Proc;

namespace {

boost::intrusive_ptr<IFilterResize> CreateResize(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    throw std::runtime_error("InspectThrowingCreator's Resize creator throws");
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize("throwing", &CreateResize);
}
