// The typed creation operations: each looks its creator up by implementation
// name and calls it, with no lock held, with the kind's arguments. Temporary
// references to the factory itself and to the algorithm factory keep them
// alive for the call.

#include "Proc/Filters/FilterFactory/FilterFactory.h"

namespace Tarvex::Proc {

boost::intrusive_ptr<IFilterResize> FilterFactory::CreateFilterResize(const StreamVideoPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.Resize, "Resize filter", implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterFrameRate> FilterFactory::CreateFilterFrameRate(const StreamVideoPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.FrameRate, "FrameRate filter", implName)(input);
}

boost::intrusive_ptr<IFilterResample> FilterFactory::CreateFilterResample(const StreamAudioPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.Resample, "Resample filter", implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterAudioHistogram> FilterFactory::CreateFilterAudioHistogram(const StreamAudioPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.AudioHistogram, "AudioHistogram filter", implName)(input);
}

boost::intrusive_ptr<IFilterAudioMixer> FilterFactory::CreateFilterAudioMixer(const std::string& implName)
{
    return Details::Find(m_typedRegistries.AudioMixer, "Audio mixer filter", implName)(FilterFactoryPtr(this));
}

boost::intrusive_ptr<IFilterAudioFormatter> FilterFactory::CreateFilterAudioFormatter(const StreamAudioPtr& input, const std::string& implName)
{
    const FilterAudioFormatterCreator creator = Details::Find(m_typedRegistries.AudioFormatter, "AudioFormatter filter", implName);
    return creator(input, AlgorithmFactoryPtr(m_algorithmFactory));
}

boost::intrusive_ptr<IFilterCutController> FilterFactory::CreateFilterCutController(StreamRawPtr input, const TimeRange& range, const std::string& implName)
{
    // The creator takes the range first and a copy of input of its own.
    return Details::Find(m_typedRegistries.CutController, "CutController filter", implName)(range, input);
}

boost::intrusive_ptr<IFilterRepeatController> FilterFactory::CreateFilterRepeatController(const std::string& implName)
{
    return Details::Find(m_typedRegistries.RepeatController, "RepeatController filter", implName)();
}

boost::intrusive_ptr<IFilterSubtitleDrawer> FilterFactory::CreateFilterSubtitleDrawer(const StreamSubtitlePtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.SubtitleDrawer, "SubtitleDrawer filter", implName)(FilterFactoryPtr(this), input, m_effectFactory, m_assLibrary);
}

boost::intrusive_ptr<IFilterApplyEffectsVideo> FilterFactory::CreateFilterApplyEffectsVideo(const StreamVideoPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.ApplyEffectsVideo, "ApplyEffectsVideo filter", implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterApplyEffectsAudio> FilterFactory::CreateFilterApplyEffectsAudio(const StreamAudioPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.ApplyEffectsAudio, "ApplyEffectsAudio filter", implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterCRCStreamController> FilterFactory::CreateFilterCRCStreamController(const std::string& implName)
{
    return Details::Find(m_typedRegistries.CRCStreamController, "CRCStreamController", implName)();
}

boost::intrusive_ptr<IFilterCacheController> FilterFactory::CreateFilterCacheController(const std::string& implName)
{
    return Details::Find(m_typedRegistries.CacheController, "CacheController filter", implName)();
}

boost::intrusive_ptr<IFilterCropDetector> FilterFactory::CreateFilterCropDetector(const std::string& implName)
{
    return Details::Find(m_typedRegistries.CropDetector, "CropDetector", implName)(m_effectFactory);
}

boost::intrusive_ptr<IFilterSeekController> FilterFactory::CreateFilterSeekController(const std::string& implName)
{
    return Details::Find(m_typedRegistries.SeekController, "SeekController filter", implName)();
}

boost::intrusive_ptr<IFilterJoinVideo> FilterFactory::CreateFilterJoinVideo(const std::string& implName)
{
    return Details::Find(m_typedRegistries.JoinVideo, "JoinVideo filter", implName)();
}

boost::intrusive_ptr<IFilterJoinAudio> FilterFactory::CreateFilterJoinAudio(const std::string& implName)
{
    return Details::Find(m_typedRegistries.JoinAudio, "JoinAudio filter", implName)();
}

boost::intrusive_ptr<IFilterJoinRaw> FilterFactory::CreateFilterJoinRaw(const std::string& implName)
{
    return Details::Find(m_typedRegistries.JoinRaw, "JoinRaw filter", implName)();
}

boost::intrusive_ptr<IFilterSmartMapVideo> FilterFactory::CreateFilterSmartMapVideo(const std::string& implName)
{
    return Details::Find(m_typedRegistries.SmartMapVideo, "SmartMap video filter", implName)();
}

boost::intrusive_ptr<IFilterSmartMapAudio> FilterFactory::CreateFilterSmartMapAudio(const std::string& implName)
{
    return Details::Find(m_typedRegistries.SmartMapAudio, "SmartMap audio filter", implName)(FilterFactoryPtr(this));
}

boost::intrusive_ptr<IFilterRepeatVideo> FilterFactory::CreateFilterRepeatVideo(const StreamVideoPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.RepeatVideo, "RepeatVideo filter", implName)(input);
}

boost::intrusive_ptr<IFilterRepeatAudio> FilterFactory::CreateFilterRepeatAudio(const StreamAudioPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.RepeatAudio, "RepeatAudio filter", implName)(input);
}

boost::intrusive_ptr<IFilterVolumeDetector> FilterFactory::CreateFilterVolumeDetector(const std::string& implName)
{
    return Details::Find(m_typedRegistries.VolumeDetector, "VolumeDetector", implName)(m_effectFactory);
}

boost::intrusive_ptr<IFilterOverlayStream> FilterFactory::CreateFilterOverlayStream(const StreamVideoPtr& input, const std::string& implName)
{
    return Details::Find(m_typedRegistries.OverlayStream, "OverlayStream filter", implName)(input, m_effectFactory);
}

boost::intrusive_ptr<IFilterLosslessDetector> FilterFactory::CreateFilterLosslessDetector(const StreamVideoPtr& first, const StreamVideoPtr& second,
                                                                                        const std::string& implName)
{
    return Details::Find(m_typedRegistries.LosslessDetector, "LosslessDetector", implName)(first, second);
}

} // namespace Tarvex::Proc
