#pragma once

// Recorder: the registrator the inspector hands to entry points.

#include "Report.h"

#include <Tarvex/Proc/IFilterFactory.h>

#include <mutex>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

// Stands in for both factories while a module's entry point runs, and records
// what the module registers, in order. Creators are not kept, except the first
// orphan creator: no factory operation builds that kind.
class Recorder final : public Proc::IFilterFactoryRegistrator, public Proc::IAlgorithmFactoryRegistrator {
public:
    Recorder() = default;
    ~Recorder() override = default;

    std::vector<Registration> Registrations() const;
    Proc::FilterOrphanCreator FirstOrphanCreator() const;

    void RegisterFilterResize(const std::string& implName, Proc::FilterResizeCreator creator) override;
    void RegisterFilterFrameRate(const std::string& implName, Proc::FilterFrameRateCreator creator) override;
    void RegisterFilterResample(const std::string& implName, Proc::FilterResampleCreator creator) override;
    void RegisterFilterAudioHistogram(const std::string& implName, Proc::FilterAudioHistogramCreator creator) override;
    void RegisterFilterAudioMixer(const std::string& implName, Proc::FilterAudioMixerCreator creator) override;
    void RegisterFilterAudioFormatter(const std::string& implName, Proc::FilterAudioFormatterCreator creator) override;
    void RegisterFilterCutController(const std::string& implName, Proc::FilterCutControllerCreator creator) override;
    void RegisterFilterRepeatController(const std::string& implName, Proc::FilterRepeatControllerCreator creator) override;
    void RegisterFilterSubtitleDrawer(const std::string& implName, Proc::FilterSubtitleDrawerCreator creator) override;
    void RegisterFilterOrphan(const std::string& implName, Proc::FilterOrphanCreator creator) override;
    void RegisterFilterApplyEffectsVideo(const std::string& implName, Proc::FilterApplyEffectsVideoCreator creator) override;
    void RegisterFilterApplyEffectsAudio(const std::string& implName, Proc::FilterApplyEffectsAudioCreator creator) override;
    void RegisterFilterCRCStreamController(const std::string& implName, Proc::FilterCRCStreamControllerCreator creator) override;
    void RegisterFilterCacheController(const std::string& implName, Proc::FilterCacheControllerCreator creator) override;
    void RegisterFilterCropDetector(const std::string& implName, Proc::FilterCropDetectorCreator creator) override;
    void RegisterFilterSeekController(const std::string& implName, Proc::FilterSeekControllerCreator creator) override;
    void RegisterFilterJoinVideo(const std::string& implName, Proc::FilterJoinVideoCreator creator) override;
    void RegisterFilterJoinAudio(const std::string& implName, Proc::FilterJoinAudioCreator creator) override;
    void RegisterFilterJoinRaw(const std::string& implName, Proc::FilterJoinRawCreator creator) override;
    void RegisterFilterSmartMapVideo(const std::string& implName, Proc::FilterSmartMapVideoCreator creator) override;
    void RegisterFilterSmartMapAudio(const std::string& implName, Proc::FilterSmartMapAudioCreator creator) override;
    void RegisterFilterRepeatVideo(const std::string& implName, Proc::FilterRepeatVideoCreator creator) override;
    void RegisterFilterRepeatAudio(const std::string& implName, Proc::FilterRepeatAudioCreator creator) override;
    void RegisterFilterVolumeDetector(const std::string& implName, Proc::FilterVolumeDetectorCreator creator) override;
    void RegisterFilterOverlayStream(const std::string& implName, Proc::FilterOverlayStreamCreator creator) override;
    void RegisterFilterLosslessDetector(const std::string& implName, Proc::FilterLosslessDetectorCreator creator) override;

    void RegisterFilterAudioEx(const std::string& classId, const std::string& implName, Proc::FilterAudioExCreator creator) override;
    void RegisterFilterVideoEx(const std::string& classId, const std::string& implName, Proc::FilterVideoExCreator creator) override;
    void RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, Proc::FilterSubtitleExCreator creator) override;
    void RegisterFilterRawEx(const std::string& classId, const std::string& implName, Proc::FilterRawExCreator creator) override;

    void RegisterAudioFormatter(const std::string& implName, Proc::AudioFormatterCreator creator) override;

private:
    void Record(Registration registration);

    // Asynchronous loads register from task threads.
    mutable std::mutex m_mutex;
    std::vector<Registration> m_registrations;
    Proc::FilterOrphanCreator m_firstOrphanCreator = nullptr;
};

} // namespace Tarvex::Inspect
