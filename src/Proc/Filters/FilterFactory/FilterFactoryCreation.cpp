// The typed creation operations: each looks its creator up by implementation
// name and calls it, with no lock held, with the kind's arguments. Temporary
// references to the factory itself and to the algorithm factory keep them
// alive for the call.

#include "Proc/Filters/FilterFactory/FilterFactory.h"

namespace Tarvex::Proc {

// Runs the typed creations, where the kind is fixed by the method called and only the
// implementation name is looked up. Each operation picks its kind's list in m_typedRegistries,
// passes the kind's display name along for the failure text, and calls the creator found. A miss
// raises before any creator runs. The operations differ in what they hand over: streams, the
// effect factory, the algorithm factory, the subtitle library or this factory itself. The
// audio-volume creation is not among them because it is served from the class-id audio registry.
boost::intrusive_ptr<IFilterResize> FilterFactory::CreateFilterResize(const StreamVideoPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.Resize, Details::DisplayNames::Resize, implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterFrameRate> FilterFactory::CreateFilterFrameRate(const StreamVideoPtr& input, const std::string& implName)
{
    // Only the stream is passed on, so a frame-rate creator has no effect factory to draw on,
    // unlike a resize creator.
    return Details::Find(m_typedRegistries.FrameRate, Details::DisplayNames::FrameRate, implName)(input);
}

boost::intrusive_ptr<IFilterResample> FilterFactory::CreateFilterResample(const StreamAudioPtr& input, const std::string& implName)
{
    // The argument list must match FilterResampleCreator. A new argument for one kind means
    // changing its creator type and the modules that register it, not just this call.
    return Details::Find(m_typedRegistries.Resample, Details::DisplayNames::Resample, implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterAudioHistogram> FilterFactory::CreateFilterAudioHistogram(const StreamAudioPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.AudioHistogram, Details::DisplayNames::AudioHistogram, implName)(input);
}

boost::intrusive_ptr<IFilterAudioMixer> FilterFactory::CreateFilterAudioMixer(const std::string& implName)
{
    // The mixer has no input at creation. It receives this factory instead, through which its
    // creator can make further filters; that is allowed because no lock is held here.
    return Details::Find(m_typedRegistries.AudioMixer, Details::DisplayNames::AudioMixer, implName)(FilterFactoryPtr(this));
}

boost::intrusive_ptr<IFilterAudioFormatter> FilterFactory::CreateFilterAudioFormatter(const StreamAudioPtr& input, const std::string& implName)
{
    // Copies the creator out of the list first, so the call below goes through the local copy
    // rather than the registry entry.
    const FilterAudioFormatterCreator creator = Details::Find(m_typedRegistries.AudioFormatter, Details::DisplayNames::AudioFormatter, implName);
    // The temporary adds a reference to the algorithm factory that lasts until the creator has
    // returned.
    return creator(input, AlgorithmFactoryPtr(m_algorithmFactory));
}

boost::intrusive_ptr<IFilterCutController> FilterFactory::CreateFilterCutController(StreamRawPtr input, const TimeRange& range, const std::string& implName)
{
    // The creator takes the range first and a copy of input of its own.
    return Details::Find(m_typedRegistries.CutController, Details::DisplayNames::CutController, implName)(range, input);
}

boost::intrusive_ptr<IFilterRepeatController> FilterFactory::CreateFilterRepeatController(const std::string& implName)
{
    // The creator can be called without a null check, because Insert refuses null typed creators
    // and so none ever enters these lists.
    return Details::Find(m_typedRegistries.RepeatController, Details::DisplayNames::RepeatController, implName)();
}

boost::intrusive_ptr<IFilterSubtitleDrawer> FilterFactory::CreateFilterSubtitleDrawer(const StreamSubtitlePtr& input, const std::string& implName)
{
    // The factory comes first here, ahead of the input. This is the one typed creation that hands
    // out m_assLibrary, which is empty if Create was given an empty pointer.
    return Details::Find(m_typedRegistries.SubtitleDrawer, Details::DisplayNames::SubtitleDrawer, implName)(FilterFactoryPtr(this), input, m_effectFactory, m_assLibrary);
}

boost::intrusive_ptr<IFilterApplyEffectsVideo> FilterFactory::CreateFilterApplyEffectsVideo(const StreamVideoPtr& input, const std::string& implName)
{
    // Video and audio effects are separate kinds with separate lists. A name registered only for
    // video makes the audio operation below raise.
    return Details::Find(m_typedRegistries.ApplyEffectsVideo, Details::DisplayNames::ApplyEffectsVideo, implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterApplyEffectsAudio> FilterFactory::CreateFilterApplyEffectsAudio(const StreamAudioPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.ApplyEffectsAudio, Details::DisplayNames::ApplyEffectsAudio, implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterCRCStreamController> FilterFactory::CreateFilterCRCStreamController(const std::string& implName)
{
    // Neither a stream nor a factory is passed. No reference to this factory is taken either, so
    // the caller's own must keep it alive until the creator returns.
    return Details::Find(m_typedRegistries.CRCStreamController, Details::DisplayNames::CRCStreamController, implName)();
}

boost::intrusive_ptr<IFilterCacheController> FilterFactory::CreateFilterCacheController(const std::string& implName)
{
    return Details::Find(m_typedRegistries.CacheController, Details::DisplayNames::CacheController, implName)();
}

boost::intrusive_ptr<IFilterCropDetector> FilterFactory::CreateFilterCropDetector(const std::string& implName)
{
    // Takes the effect factory but no stream, the same shape as the volume detector below.
    return Details::Find(m_typedRegistries.CropDetector, Details::DisplayNames::CropDetector, implName)(m_effectFactory);
}

boost::intrusive_ptr<IFilterSeekController> FilterFactory::CreateFilterSeekController(const std::string& implName)
{
    return Details::Find(m_typedRegistries.SeekController, Details::DisplayNames::SeekController, implName)();
}

boost::intrusive_ptr<IFilterJoinVideo> FilterFactory::CreateFilterJoinVideo(const std::string& implName)
{
    // The video, audio and raw joins are three kinds with three lists, so a module has to register
    // a name once for each join it supports.
    return Details::Find(m_typedRegistries.JoinVideo, Details::DisplayNames::JoinVideo, implName)();
}

boost::intrusive_ptr<IFilterJoinAudio> FilterFactory::CreateFilterJoinAudio(const std::string& implName)
{
    return Details::Find(m_typedRegistries.JoinAudio, Details::DisplayNames::JoinAudio, implName)();
}

boost::intrusive_ptr<IFilterJoinRaw> FilterFactory::CreateFilterJoinRaw(const std::string& implName)
{
    return Details::Find(m_typedRegistries.JoinRaw, Details::DisplayNames::JoinRaw, implName)();
}

boost::intrusive_ptr<IFilterSmartMapVideo> FilterFactory::CreateFilterSmartMapVideo(const std::string& implName)
{
    // Unlike its audio counterpart below, the video map's creator gets no factory and cannot ask
    // this one for further filters through its arguments.
    return Details::Find(m_typedRegistries.SmartMapVideo, Details::DisplayNames::SmartMapVideo, implName)();
}

boost::intrusive_ptr<IFilterSmartMapAudio> FilterFactory::CreateFilterSmartMapAudio(const std::string& implName)
{
    // The temporary reference covers only the call; a filter that needs the factory later has to
    // keep a reference of its own.
    return Details::Find(m_typedRegistries.SmartMapAudio, Details::DisplayNames::SmartMapAudio, implName)(FilterFactoryPtr(this));
}

boost::intrusive_ptr<IFilterRepeatVideo> FilterFactory::CreateFilterRepeatVideo(const StreamVideoPtr& input, const std::string& implName)
{
    // The input goes to the creator as received, with no check for an empty pointer here.
    return Details::Find(m_typedRegistries.RepeatVideo, Details::DisplayNames::RepeatVideo, implName)(input);
}

boost::intrusive_ptr<IFilterRepeatAudio> FilterFactory::CreateFilterRepeatAudio(const StreamAudioPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.RepeatAudio, Details::DisplayNames::RepeatAudio, implName)(input);
}

boost::intrusive_ptr<IFilterVolumeDetector> FilterFactory::CreateFilterVolumeDetector(const std::string& implName)
{
    // The effect factory passed is the one given to Create, possibly empty, and is shared by every
    // creation that uses it.
    return Details::Find(m_typedRegistries.VolumeDetector, Details::DisplayNames::VolumeDetector, implName)(m_effectFactory);
}

boost::intrusive_ptr<IFilterOverlayStream> FilterFactory::CreateFilterOverlayStream(const StreamVideoPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.OverlayStream, Details::DisplayNames::OverlayStream, implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterLosslessDetector> FilterFactory::CreateFilterLosslessDetector(const StreamVideoPtr& first, const StreamVideoPtr& second,
                                                                                        const std::string& implName)
{
    // The two streams reach the creator in the caller's order, and neither is checked or compared
    // here.
    return Details::Find(m_typedRegistries.LosslessDetector, Details::DisplayNames::LosslessDetector, implName)(first, second);
}

} // namespace Tarvex::Proc
