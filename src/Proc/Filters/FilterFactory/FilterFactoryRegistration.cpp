// The registration operations: each appends one entry to its registry.

#include "Proc/Filters/FilterFactory/FilterFactoryRegistries.h"

namespace Tarvex::Proc {

void FilterFactory::RegisterFilterResize(const std::string& implName, FilterResizeCreator creator)
{
    Append(m_resizeRegistry, implName, creator);
}

void FilterFactory::RegisterFilterFrameRate(const std::string& implName, FilterFrameRateCreator creator)
{
    Append(m_frameRateRegistry, implName, creator);
}

void FilterFactory::RegisterFilterResample(const std::string& implName, FilterResampleCreator creator)
{
    Append(m_resampleRegistry, implName, creator);
}

void FilterFactory::RegisterFilterAudioHistogram(const std::string& implName, FilterAudioHistogramCreator creator)
{
    Append(m_audioHistogramRegistry, implName, creator);
}

void FilterFactory::RegisterFilterAudioMixer(const std::string& implName, FilterAudioMixerCreator creator)
{
    Append(m_audioMixerRegistry, implName, creator);
}

void FilterFactory::RegisterFilterAudioFormatter(const std::string& implName, FilterAudioFormatterCreator creator)
{
    Append(m_audioFormatterRegistry, implName, creator);
}

void FilterFactory::RegisterFilterCutController(const std::string& implName, FilterCutControllerCreator creator)
{
    Append(m_cutControllerRegistry, implName, creator);
}

void FilterFactory::RegisterFilterRepeatController(const std::string& implName, FilterRepeatControllerCreator creator)
{
    Append(m_repeatControllerRegistry, implName, creator);
}

void FilterFactory::RegisterFilterSubtitleDrawer(const std::string& implName, FilterSubtitleDrawerCreator creator)
{
    Append(m_subtitleDrawerRegistry, implName, creator);
}

void FilterFactory::RegisterFilterOrphan(const std::string& implName, FilterOrphanCreator creator)
{
    Append(m_orphanRegistry, implName, creator);
}

void FilterFactory::RegisterFilterApplyEffectsVideo(const std::string& implName, FilterApplyEffectsVideoCreator creator)
{
    Append(m_applyEffectsVideoRegistry, implName, creator);
}

void FilterFactory::RegisterFilterApplyEffectsAudio(const std::string& implName, FilterApplyEffectsAudioCreator creator)
{
    Append(m_applyEffectsAudioRegistry, implName, creator);
}

void FilterFactory::RegisterFilterCRCStreamController(const std::string& implName, FilterCRCStreamControllerCreator creator)
{
    Append(m_crcStreamControllerRegistry, implName, creator);
}

void FilterFactory::RegisterFilterCacheController(const std::string& implName, FilterCacheControllerCreator creator)
{
    Append(m_cacheControllerRegistry, implName, creator);
}

void FilterFactory::RegisterFilterCropDetector(const std::string& implName, FilterCropDetectorCreator creator)
{
    Append(m_cropDetectorRegistry, implName, creator);
}

void FilterFactory::RegisterFilterSeekController(const std::string& implName, FilterSeekControllerCreator creator)
{
    Append(m_seekControllerRegistry, implName, creator);
}

void FilterFactory::RegisterFilterJoinVideo(const std::string& implName, FilterJoinVideoCreator creator)
{
    Append(m_joinVideoRegistry, implName, creator);
}

void FilterFactory::RegisterFilterJoinAudio(const std::string& implName, FilterJoinAudioCreator creator)
{
    Append(m_joinAudioRegistry, implName, creator);
}

void FilterFactory::RegisterFilterJoinRaw(const std::string& implName, FilterJoinRawCreator creator)
{
    Append(m_joinRawRegistry, implName, creator);
}

void FilterFactory::RegisterFilterSmartMapVideo(const std::string& implName, FilterSmartMapVideoCreator creator)
{
    Append(m_smartMapVideoRegistry, implName, creator);
}

void FilterFactory::RegisterFilterSmartMapAudio(const std::string& implName, FilterSmartMapAudioCreator creator)
{
    Append(m_smartMapAudioRegistry, implName, creator);
}

void FilterFactory::RegisterFilterRepeatVideo(const std::string& implName, FilterRepeatVideoCreator creator)
{
    Append(m_repeatVideoRegistry, implName, creator);
}

void FilterFactory::RegisterFilterRepeatAudio(const std::string& implName, FilterRepeatAudioCreator creator)
{
    Append(m_repeatAudioRegistry, implName, creator);
}

void FilterFactory::RegisterFilterVolumeDetector(const std::string& implName, FilterVolumeDetectorCreator creator)
{
    Append(m_volumeDetectorRegistry, implName, creator);
}

void FilterFactory::RegisterFilterOverlayStream(const std::string& implName, FilterOverlayStreamCreator creator)
{
    Append(m_overlayStreamRegistry, implName, creator);
}

void FilterFactory::RegisterFilterLosslessDetector(const std::string& implName, FilterLosslessDetectorCreator creator)
{
    Append(m_losslessDetectorRegistry, implName, creator);
}

void FilterFactory::RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator creator)
{
    Append(m_audioExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator creator)
{
    Append(m_videoExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator creator)
{
    Append(m_subtitleExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator creator)
{
    Append(m_rawExRegistry, classId, implName, std::move(creator));
}

} // namespace Tarvex::Proc
