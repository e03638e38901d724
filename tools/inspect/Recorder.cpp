// Recorder: records each registration a module makes.
#include "Recorder.h"

#include <type_traits>

namespace Tarvex::Inspect {

// Returns a copy made under the lock, so the caller can walk the list without holding it while
// another thread is still registering.
std::vector<Registration> Recorder::Registrations() const
{
    const std::lock_guard lock(m_mutex);
    return m_registrations;
}

// Null until an orphan creator has been registered, so callers must test the result before calling
// it.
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

// Both steps take m_mutex separately. Record locks it and lets go before returning; std::mutex is
// not recursive, so holding it across that call would deadlock.
template <class Creator>
void Recorder::RecordTyped(const char* kind, const std::string& implName, Creator creator)
{
    Record({.registry = Registry::Typed, .kind = kind, .implName = implName});
    // Decided by the creator's type at compile time, not by the kind text; for other creator types
    // this block is left out.
    if constexpr (std::is_same_v<Creator, Proc::FilterOrphanCreator>) {
        const std::lock_guard lock(m_mutex);
        // The first one stays: a later orphan registration is still added to the list but does not
        // replace the creator.
        if (!m_firstOrphanCreator) {
            m_firstOrphanCreator = creator;
        }
    }
}

// The kind is named after the registration operation, so a name can never
// drift from the operation it stands for.
#define TARVEX_FILTER_KIND(Kind, Display)                                                                 \
    void Recorder::RegisterFilter##Kind(const std::string& implName, Proc::Filter##Kind##Creator creator) \
    {                                                                                                 \
        RecordTyped(#Kind, implName, creator);                                                        \
    }
#include <Tarvex/Proc/FilterKinds.def>

// The creator parameter has no name because it is dropped here. AudioEx, for example, yields
// RegisterFilterAudioEx and records the kind "AudioEx".
#define TARVEX_RECORD_CLASS_ID(Kind)                                                                                          \
    void Recorder::RegisterFilter##Kind(const std::string& classId, const std::string& implName, Proc::Filter##Kind##Creator) \
    {                                                                                                                         \
        Record({.registry = Registry::ClassId, .kind = #Kind, .classId = classId, .implName = implName});                     \
    }

TARVEX_RECORD_CLASS_ID(AudioEx)
TARVEX_RECORD_CLASS_ID(VideoEx)
TARVEX_RECORD_CLASS_ID(SubtitleEx)
TARVEX_RECORD_CLASS_ID(RawEx)

#undef TARVEX_RECORD_CLASS_ID

void Recorder::RegisterAudioFormatter(const std::string& implName, Proc::AudioFormatterCreator)
{
    // classId stays empty, since this registry has no class ids.
    Record({.registry = Registry::Algorithm, .kind = "AudioFormatter", .implName = implName});
}

} // namespace Tarvex::Inspect
