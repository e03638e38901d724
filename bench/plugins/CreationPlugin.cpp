// Plugin module of the creation figures (built as FiltersBase): Resize under
// three names with an allocating creator, a creator doing thread-local work,
// the audio-volume filter by class id with the same allocation, and a creator
// returning nothing under "null" for every kind.
#include <Tarvex/Plugin.h>

#include <cstdint>

using namespace Tarvex::Proc;

namespace {

class Resize : public Tarvex::RefCounted<IFilterResize> {
public:
    VideoFormat GetVideoFormat() const override { return {}; }
};

class AudioVolume : public Tarvex::RefCounted<IStreamAudioEx, IFilterAudioVolume> {
public:
    AudioFormat GetAudioFormat() const override { return {}; }
    double GetGain() const override { return 1.0; }
};

boost::intrusive_ptr<IFilterResize> CreateResize(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return new Resize;
}

StreamAudioPtr CreateAudioVolume(const SettingsFilter&, const StreamAudioPtr&, const EffectFactoryPtr&, const FilterFactoryPtr&, const AlgorithmFactoryPtr&)
{
    return new AudioVolume;
}

// Work that touches nothing shared: a creation costs it and the lookup.
boost::intrusive_ptr<IFilterResize> CreateAfterThreadLocalWork(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    thread_local std::uint64_t state = 1;
    for (int step = 0; step < 64; ++step) {
        state = state * 6364136223846793005u + 1442695040888963407u;
    }
    return state == 0 ? new Resize : nullptr;
}

template <class Result, class... Args>
Result CreateNothing(Args...)
{
    return {};
}

// Converts to any typed creator: one that returns an empty pointer.
struct NullCreator {
    template <class Result, class... Args>
    using Function = Result (*)(Args...);

    template <class Result, class... Args>
    operator Function<Result, Args...>() const
    {
        return &CreateNothing<Result, Args...>;
    }
};

} // namespace

TARVEX_PLUGIN_EXPORT FilterResizeCreator BenchDirectResizeCreator()
{
    return &CreateResize;
}

// The audio-volume creator as the function it registers, which the bench
// wraps in a FilterAudioExCreator as a registration does.
TARVEX_PLUGIN_EXPORT decltype(&CreateAudioVolume) BenchDirectAudioVolumeCreator()
{
    return &CreateAudioVolume;
}

TARVEX_PLUGIN_EXPORT FilterResizeCreator BenchThreadLocalWorkCreator()
{
    return &CreateAfterThreadLocalWork;
}

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    for (const char* name : {"first", "second", "third"}) {
        registrator->RegisterFilterResize(name, &CreateResize);
        registrator->RegisterFilterAudioEx(SettingsFilterAudioVolume::CLASS_ID, name, &CreateAudioVolume);
    }
    registrator->RegisterFilterResize("threadLocalWork", &CreateAfterThreadLocalWork);

    const std::string null = "null";
    const NullCreator creator;
    registrator->RegisterFilterResize(null, creator);
    registrator->RegisterFilterFrameRate(null, creator);
    registrator->RegisterFilterResample(null, creator);
    registrator->RegisterFilterAudioHistogram(null, creator);
    registrator->RegisterFilterAudioMixer(null, creator);
    registrator->RegisterFilterAudioFormatter(null, creator);
    registrator->RegisterFilterCutController(null, creator);
    registrator->RegisterFilterRepeatController(null, creator);
    registrator->RegisterFilterSubtitleDrawer(null, creator);
    registrator->RegisterFilterApplyEffectsVideo(null, creator);
    registrator->RegisterFilterApplyEffectsAudio(null, creator);
    registrator->RegisterFilterCRCStreamController(null, creator);
    registrator->RegisterFilterCacheController(null, creator);
    registrator->RegisterFilterCropDetector(null, creator);
    registrator->RegisterFilterSeekController(null, creator);
    registrator->RegisterFilterJoinVideo(null, creator);
    registrator->RegisterFilterJoinAudio(null, creator);
    registrator->RegisterFilterJoinRaw(null, creator);
    registrator->RegisterFilterSmartMapVideo(null, creator);
    registrator->RegisterFilterSmartMapAudio(null, creator);
    registrator->RegisterFilterRepeatVideo(null, creator);
    registrator->RegisterFilterRepeatAudio(null, creator);
    registrator->RegisterFilterVolumeDetector(null, creator);
    registrator->RegisterFilterOverlayStream(null, creator);
    registrator->RegisterFilterLosslessDetector(null, creator);
    registrator->RegisterFilterAudioEx(SettingsFilterAudioVolume::CLASS_ID, null, &CreateNothing<StreamAudioPtr, const SettingsFilter&, const StreamAudioPtr&, const EffectFactoryPtr&, const FilterFactoryPtr&, const AlgorithmFactoryPtr&>);
}
