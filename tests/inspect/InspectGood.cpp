// Registers one typed kind twice and one class id.
#include <Tarvex/Plugin.h>

using namespace Tarvex::Proc;

namespace {

boost::intrusive_ptr<IFilterResize> CreateResize(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    // Registering needs only the function's address, so listing works without a real filter;
    // creating one yields no object.
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize("good", &CreateResize);
    registrator->RegisterFilterResize("good-too", &CreateResize);
    // Handing back the input makes this creation succeed where the two Resize ones return null.
    registrator->RegisterFilterRawEx("fixture.raw", "good", [](const SettingsFilter&, const StreamRawPtr& input, const EffectFactoryPtr&,
                                                              const FilterFactoryPtr&, const AlgorithmFactoryPtr&) { return input; });
}
