// A module for the algorithm factory only: it exports AlgorithmRegistrator
// and no FilterRegistrator.
#include <Tarvex/Plugin.h>

namespace {

boost::intrusive_ptr<Tarvex::Proc::IAudioFormatter> CreateAudioFormatter()
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(Tarvex::Proc::IAlgorithmFactoryRegistrator* registrator)
{
    registrator->RegisterAudioFormatter(FIXTURE_NAME, &CreateAudioFormatter);
}
