// FiltersBase: the base implementation of every typed filter kind but the
// audio formatter (FiltersCodec has it), registered as "base".
#include "StreamFilters.h"

#include <Tarvex/Plugin.h>

using namespace Tarvex::Proc;
using namespace FiltersBase;

namespace {

// Supplies creators for the video, audio, raw and controller filter kinds and registers them all
// under the one name held here. FilterRegistrator is the entry point: it passes the registrator
// through four helpers, and each Register call hands over a lambda that builds a new filter. The
// lambdas capture nothing, so the filters they build share no state through them. A filter built
// with an input holds a counted reference to it and asks it for its format or size on each query;
// one built without an input reports zeros, unless its class fixes the values.
const std::string IMPL = "base";

// Audio is resampled to the pipeline's working rate.
constexpr std::uint32_t kWorkingRate = 48000;

class ResampleFilter : public AudioFilter<IFilterResample> {
public:
    using AudioFilter::AudioFilter;

    // Replaces the rate and takes the channel count from the input: 44100 Hz with 6 channels
    // becomes 48000 Hz with 6. The qualified call bypasses virtual dispatch; an unqualified one
    // would recurse without end. Without an input the channel count is 0, while the rate is still
    // 48000.
    AudioFormat GetAudioFormat() const override { return {kWorkingRate, AudioFilter::GetAudioFormat().channels}; }
};

// The mixer's inputs are added later; its output is stereo at the working rate.
class AudioMixer : public Tarvex::RefCounted<IFilterAudioMixer> {
public:
    AudioFormat GetAudioFormat() const override { return {kWorkingRate, 2}; }
};

// Return type that each creator spells out. Converting the raw pointer from new to it takes the
// first reference, raising the count from 0 to 1. With a deduced type a lambda would return a bare
// pointer that nobody has counted yet.
template <class Interface>
using Ptr = boost::intrusive_ptr<Interface>;

void RegisterVideoKinds(IFilterFactoryRegistrator& registrator)
{
    // Copying the input pointer into the filter adds a reference, so the stream lives at least as
    // long as the filter.
    registrator.RegisterFilterResize(IMPL, [](const StreamVideoPtr& input, const EffectFactoryPtr&) -> Ptr<IFilterResize> {
        return new VideoFilter<IFilterResize>(input);
    });
    registrator.RegisterFilterFrameRate(IMPL, [](const StreamVideoPtr& input) -> Ptr<IFilterFrameRate> {
        return new VideoFilter<IFilterFrameRate>(input);
    });
    registrator.RegisterFilterSubtitleDrawer(
        IMPL, [](const FilterFactoryPtr&, const StreamSubtitlePtr&, const EffectFactoryPtr&, const ASSLibraryPtr&) -> Ptr<IFilterSubtitleDrawer> {
            // No video stream is among the arguments, so the format stays at its defaults: 0 by 0
            // pixels at 0 frames per second.
            return new VideoFilter<IFilterSubtitleDrawer>();
        });
    registrator.RegisterFilterApplyEffectsVideo(IMPL, [](const StreamVideoPtr& input, const EffectFactoryPtr&) -> Ptr<IFilterApplyEffectsVideo> {
        return new VideoFilter<IFilterApplyEffectsVideo>(input);
    });
    registrator.RegisterFilterJoinVideo(IMPL, []() -> Ptr<IFilterJoinVideo> { return new VideoFilter<IFilterJoinVideo>(); });
    registrator.RegisterFilterSmartMapVideo(IMPL, []() -> Ptr<IFilterSmartMapVideo> { return new VideoFilter<IFilterSmartMapVideo>(); });
    registrator.RegisterFilterRepeatVideo(IMPL, [](const StreamVideoPtr& input) -> Ptr<IFilterRepeatVideo> {
        return new VideoFilter<IFilterRepeatVideo>(input);
    });
    registrator.RegisterFilterOverlayStream(IMPL, [](const StreamVideoPtr& input, const EffectFactoryPtr&) -> Ptr<IFilterOverlayStream> {
        return new VideoFilter<IFilterOverlayStream>(input);
    });
}

void RegisterAudioKinds(IFilterFactoryRegistrator& registrator)
{
    registrator.RegisterFilterResample(IMPL, [](const StreamAudioPtr& input, const EffectFactoryPtr&) -> Ptr<IFilterResample> {
        return new ResampleFilter(input);
    });
    registrator.RegisterFilterAudioHistogram(IMPL, [](const StreamAudioPtr& input) -> Ptr<IFilterAudioHistogram> {
        return new AudioFilter<IFilterAudioHistogram>(input);
    });
    registrator.RegisterFilterAudioMixer(IMPL, [](const FilterFactoryPtr&) -> Ptr<IFilterAudioMixer> { return new AudioMixer(); });
    registrator.RegisterFilterApplyEffectsAudio(IMPL, [](const StreamAudioPtr& input, const EffectFactoryPtr&) -> Ptr<IFilterApplyEffectsAudio> {
        return new AudioFilter<IFilterApplyEffectsAudio>(input);
    });
    registrator.RegisterFilterJoinAudio(IMPL, []() -> Ptr<IFilterJoinAudio> { return new AudioFilter<IFilterJoinAudio>(); });
    registrator.RegisterFilterSmartMapAudio(IMPL, [](const FilterFactoryPtr&) -> Ptr<IFilterSmartMapAudio> {
        return new AudioFilter<IFilterSmartMapAudio>();
    });
    registrator.RegisterFilterRepeatAudio(IMPL, [](const StreamAudioPtr& input) -> Ptr<IFilterRepeatAudio> {
        return new AudioFilter<IFilterRepeatAudio>(input);
    });
}

void RegisterRawKinds(IFilterFactoryRegistrator& registrator)
{
    registrator.RegisterFilterCutController(IMPL, [](const TimeRange&, StreamRawPtr input) -> Ptr<IFilterCutController> {
        // The pointer arrives by value and is moved on, so the reference it already holds passes
        // to the filter without another count.
        return new RawFilter<IFilterCutController>(std::move(input));
    });
    registrator.RegisterFilterJoinRaw(IMPL, []() -> Ptr<IFilterJoinRaw> { return new RawFilter<IFilterJoinRaw>(); });
}

void RegisterControllers(IFilterFactoryRegistrator& registrator)
{
    registrator.RegisterFilterRepeatController(IMPL, []() -> Ptr<IFilterRepeatController> { return new Controller<IFilterRepeatController>(); });
    registrator.RegisterFilterCRCStreamController(IMPL, []() -> Ptr<IFilterCRCStreamController> {
        return new Controller<IFilterCRCStreamController>();
    });
    registrator.RegisterFilterCacheController(IMPL, []() -> Ptr<IFilterCacheController> { return new Controller<IFilterCacheController>(); });
    registrator.RegisterFilterSeekController(IMPL, []() -> Ptr<IFilterSeekController> { return new Controller<IFilterSeekController>(); });
    registrator.RegisterFilterCropDetector(IMPL, [](const EffectFactoryPtr&) -> Ptr<IFilterCropDetector> {
        return new Controller<IFilterCropDetector>();
    });
    registrator.RegisterFilterVolumeDetector(IMPL, [](const EffectFactoryPtr&) -> Ptr<IFilterVolumeDetector> {
        return new Controller<IFilterVolumeDetector>();
    });
    // Neither stream is kept: the detector holds no reference to them once created.
    registrator.RegisterFilterLosslessDetector(IMPL, [](const StreamVideoPtr&, const StreamVideoPtr&) -> Ptr<IFilterLosslessDetector> {
        return new Controller<IFilterLosslessDetector>();
    });
    // No creation operation reads the orphan kind; it is registered all the same.
    registrator.RegisterFilterOrphan(IMPL, []() -> Ptr<Tarvex::IRefCountable> { return new Controller<Tarvex::IRefCountable>(); });
}

} // namespace

// The registrator must not be null, as it is dereferenced unchecked. The creators and the filters'
// virtual functions are code of this library, so it has to stay loaded while any of them can still
// be called.
TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    RegisterVideoKinds(*registrator);
    RegisterAudioKinds(*registrator);
    RegisterRawKinds(*registrator);
    RegisterControllers(*registrator);
}
