// Registers one creator through each registrator type, under its own name.
#include <Tarvex/Plugin.h>

namespace {

using namespace Tarvex::Proc;

// Registration takes only this function's address; a call would yield a null filter.
boost::intrusive_ptr<IFilterResize> CreateResize(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return nullptr;
}

boost::intrusive_ptr<IAudioFormatter> CreateAudioFormatter()
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize(FIXTURE_NAME, &CreateResize);
    // Hands the input stream back as it came, so unlike the two named creators this one gives null
    // only for a null input.
    registrator->RegisterFilterAudioEx("fixture.audio", FIXTURE_NAME, [](const SettingsFilter&, const StreamAudioPtr& input, const EffectFactoryPtr&,
                                                                         const FilterFactoryPtr&, const AlgorithmFactoryPtr&) { return input; });
}

// A separate export that shares no state with FilterRegistrator, so neither relies on the other
// having run.
TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(IAlgorithmFactoryRegistrator* registrator)
{
    registrator->RegisterAudioFormatter(FIXTURE_NAME, &CreateAudioFormatter);
}
