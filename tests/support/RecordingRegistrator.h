#pragma once

// A registrator of both kinds that records each registration as
// "<operation> <implementation name>", safe for concurrent registrations.
#include <Tarvex/Proc/IFilterFactory.h>

#include <mutex>
#include <string>
#include <vector>

namespace Tarvex::Testing {

class RecordingRegistrator : public Proc::IFilterFactoryRegistrator, public Proc::IAlgorithmFactoryRegistrator {
public:
    RecordingRegistrator() = default;
    ~RecordingRegistrator() override = default;

    std::vector<std::string> Registrations() const
    {
        const std::lock_guard lock(m_mutex);
        return m_registrations;
    }

#define TARVEX_RECORD_TYPED(Kind)                                                                                                                              \
    void Register##Kind(const std::string& implName, Proc::Kind##Creator) override { Record(#Kind, implName); }
#define TARVEX_RECORD_CLASS_ID(Kind)                                                                                                                           \
    void Register##Kind(const std::string& classId, const std::string& implName, Proc::Kind##Creator) override { Record(#Kind, classId + "/" + implName); }

    TARVEX_RECORD_TYPED(FilterResize)
    TARVEX_RECORD_TYPED(FilterFrameRate)
    TARVEX_RECORD_TYPED(FilterResample)
    TARVEX_RECORD_TYPED(FilterAudioHistogram)
    TARVEX_RECORD_TYPED(FilterAudioMixer)
    TARVEX_RECORD_TYPED(FilterAudioFormatter)
    TARVEX_RECORD_TYPED(FilterCutController)
    TARVEX_RECORD_TYPED(FilterRepeatController)
    TARVEX_RECORD_TYPED(FilterSubtitleDrawer)
    TARVEX_RECORD_TYPED(FilterOrphan)
    TARVEX_RECORD_TYPED(FilterApplyEffectsVideo)
    TARVEX_RECORD_TYPED(FilterApplyEffectsAudio)
    TARVEX_RECORD_TYPED(FilterCRCStreamController)
    TARVEX_RECORD_TYPED(FilterCacheController)
    TARVEX_RECORD_TYPED(FilterCropDetector)
    TARVEX_RECORD_TYPED(FilterSeekController)
    TARVEX_RECORD_TYPED(FilterJoinVideo)
    TARVEX_RECORD_TYPED(FilterJoinAudio)
    TARVEX_RECORD_TYPED(FilterJoinRaw)
    TARVEX_RECORD_TYPED(FilterSmartMapVideo)
    TARVEX_RECORD_TYPED(FilterSmartMapAudio)
    TARVEX_RECORD_TYPED(FilterRepeatVideo)
    TARVEX_RECORD_TYPED(FilterRepeatAudio)
    TARVEX_RECORD_TYPED(FilterVolumeDetector)
    TARVEX_RECORD_TYPED(FilterOverlayStream)
    TARVEX_RECORD_TYPED(FilterLosslessDetector)
    TARVEX_RECORD_CLASS_ID(FilterAudioEx)
    TARVEX_RECORD_CLASS_ID(FilterVideoEx)
    TARVEX_RECORD_CLASS_ID(FilterSubtitleEx)
    TARVEX_RECORD_CLASS_ID(FilterRawEx)

#undef TARVEX_RECORD_TYPED
#undef TARVEX_RECORD_CLASS_ID

    void RegisterAudioFormatter(const std::string& implName, Proc::AudioFormatterCreator) override { Record("AudioFormatter", implName); }

private:
    void Record(const std::string& operation, const std::string& name)
    {
        const std::lock_guard lock(m_mutex);
        m_registrations.push_back(operation + " " + name);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_registrations;
};

} // namespace Tarvex::Testing
