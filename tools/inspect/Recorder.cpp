// Recorder: records each registration a module makes.
#include "Recorder.h"

namespace Tarvex::Inspect {

std::vector<Registration> Recorder::Registrations() const
{
    const std::lock_guard lock(m_mutex);
    return m_registrations;
}

Proc::FilterOrphanCreator Recorder::FirstOrphanCreator() const
{
    const std::lock_guard lock(m_mutex);
    return m_firstOrphanCreator;
}

void Recorder::Record(Registration registration)
{
    const std::lock_guard lock(m_mutex);
    m_registrations.push_back(std::move(registration));
}

// The kind is named after the registration operation, so a name can never
// drift from the operation it stands for.
#define TARVEX_RECORD_TYPED(Kind)                                                                                                                    \
    void Recorder::RegisterFilter##Kind(const std::string& implName, Proc::Filter##Kind##Creator)                                                   \
    {                                                                                                                                                \
        Record({.registry = "typed", .kind = #Kind, .implName = implName});                                                                                                      \
    }

TARVEX_RECORD_TYPED(Resize)
TARVEX_RECORD_TYPED(FrameRate)
TARVEX_RECORD_TYPED(Resample)
TARVEX_RECORD_TYPED(AudioHistogram)
TARVEX_RECORD_TYPED(AudioMixer)
TARVEX_RECORD_TYPED(AudioFormatter)
TARVEX_RECORD_TYPED(CutController)
TARVEX_RECORD_TYPED(RepeatController)
TARVEX_RECORD_TYPED(SubtitleDrawer)
TARVEX_RECORD_TYPED(ApplyEffectsVideo)
TARVEX_RECORD_TYPED(ApplyEffectsAudio)
TARVEX_RECORD_TYPED(CRCStreamController)
TARVEX_RECORD_TYPED(CacheController)
TARVEX_RECORD_TYPED(CropDetector)
TARVEX_RECORD_TYPED(SeekController)
TARVEX_RECORD_TYPED(JoinVideo)
TARVEX_RECORD_TYPED(JoinAudio)
TARVEX_RECORD_TYPED(JoinRaw)
TARVEX_RECORD_TYPED(SmartMapVideo)
TARVEX_RECORD_TYPED(SmartMapAudio)
TARVEX_RECORD_TYPED(RepeatVideo)
TARVEX_RECORD_TYPED(RepeatAudio)
TARVEX_RECORD_TYPED(VolumeDetector)
TARVEX_RECORD_TYPED(OverlayStream)
TARVEX_RECORD_TYPED(LosslessDetector)

#undef TARVEX_RECORD_TYPED

void Recorder::RegisterFilterOrphan(const std::string& implName, Proc::FilterOrphanCreator creator)
{
    Record({.registry = "typed", .kind = "Orphan", .implName = implName});
    const std::lock_guard lock(m_mutex);
    if (!m_firstOrphanCreator) {
        m_firstOrphanCreator = creator;
    }
}

#define TARVEX_RECORD_CLASS_ID(Kind)                                                                                                                 \
    void Recorder::RegisterFilter##Kind(const std::string& classId, const std::string& implName, Proc::Filter##Kind##Creator)                       \
    {                                                                                                                                                \
        Record({.registry = "classId", .kind = #Kind, .classId = classId, .implName = implName});                                                                                               \
    }

TARVEX_RECORD_CLASS_ID(AudioEx)
TARVEX_RECORD_CLASS_ID(VideoEx)
TARVEX_RECORD_CLASS_ID(SubtitleEx)
TARVEX_RECORD_CLASS_ID(RawEx)

#undef TARVEX_RECORD_CLASS_ID

void Recorder::RegisterAudioFormatter(const std::string& implName, Proc::AudioFormatterCreator)
{
    Record({.registry = "algorithm", .kind = "AudioFormatter", .implName = implName});
}

} // namespace Tarvex::Inspect
