// Registers one audio formatter named FIXTURE_NAME with the algorithm factory.
#include <Tarvex/Plugin.h>

using namespace Tarvex::Proc;

namespace {

boost::intrusive_ptr<IAudioFormatter> CreateAudioFormatter()
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(IAlgorithmFactoryRegistrator* registrator)
{
    registrator->RegisterAudioFormatter(FIXTURE_NAME, &CreateAudioFormatter);
}
