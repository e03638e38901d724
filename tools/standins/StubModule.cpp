// A plugin module of stub creators, one source built several ways by tests
// and benchmarks. Its FilterRegistrator registers a Resize creator under
// STUB_NAME; with STUB_AUDIO_CLASS_ID also an AudioEx creator under that class
// id, and with STUB_ALGORITHM it exports an AlgorithmRegistrator that
// registers an audio formatter under STUB_NAME. With STUB_DELAY_MS each entry
// point sleeps that long before it registers, and with STUB_TRICKLE N its
// FilterRegistrator then registers N more Resize creators, "resize0" on, one
// every 100 microseconds. The creators make nothing (the AudioEx one hands
// back its input).
#include <Tarvex/Plugin.h>

#include <chrono>
#include <string>
#include <thread>

#ifndef STUB_DELAY_MS
#define STUB_DELAY_MS 0
#endif
#ifndef STUB_TRICKLE
#define STUB_TRICKLE 0
#endif

using namespace Tarvex::Proc;

namespace {

boost::intrusive_ptr<IFilterResize> CreateResize(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return nullptr;
}

void Delay()
{
    if constexpr (STUB_DELAY_MS > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(STUB_DELAY_MS));
    }
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    Delay();
    registrator->RegisterFilterResize(STUB_NAME, &CreateResize);
    for (int index = 0; index < STUB_TRICKLE; ++index) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        registrator->RegisterFilterResize("resize" + std::to_string(index), &CreateResize);
    }
#ifdef STUB_AUDIO_CLASS_ID
    registrator->RegisterFilterAudioEx(STUB_AUDIO_CLASS_ID, STUB_NAME, [](const SettingsFilter&, const StreamAudioPtr& input, const EffectFactoryPtr&,
                                                                         const FilterFactoryPtr&, const AlgorithmFactoryPtr&) { return input; });
#endif
}

#ifdef STUB_ALGORITHM
TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(IAlgorithmFactoryRegistrator* registrator)
{
    Delay();
    registrator->RegisterAudioFormatter(STUB_NAME, [] { return boost::intrusive_ptr<IAudioFormatter>(); });
}
#endif
