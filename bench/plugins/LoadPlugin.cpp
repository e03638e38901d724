// Plugin module of the load figures, built under each name of the factory's
// list: 30 registrations, and one algorithm for the algorithm factory.
#include <Tarvex/Plugin.h>

#include <string>

using namespace Tarvex::Proc;

namespace {

boost::intrusive_ptr<IFilterResize> CreateNothing(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return nullptr;
}

boost::intrusive_ptr<IAudioFormatter> CreateNoFormatter()
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    for (int index = 0; index < 30; ++index) {
        registrator->RegisterFilterResize("resize" + std::to_string(index), &CreateNothing);
    }
}

TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(IAlgorithmFactoryRegistrator* registrator)
{
    registrator->RegisterAudioFormatter("bench", &CreateNoFormatter);
}
