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

#define TARVEX_FILTER_KIND(Kind, Display) void RegisterFilter##Kind(const std::string& implName, Proc::Filter##Kind##Creator creator) override;
#include <Tarvex/Proc/FilterKinds.def>

    void RegisterFilterAudioEx(const std::string& classId, const std::string& implName, Proc::FilterAudioExCreator creator) override;
    void RegisterFilterVideoEx(const std::string& classId, const std::string& implName, Proc::FilterVideoExCreator creator) override;
    void RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, Proc::FilterSubtitleExCreator creator) override;
    void RegisterFilterRawEx(const std::string& classId, const std::string& implName, Proc::FilterRawExCreator creator) override;

    void RegisterAudioFormatter(const std::string& implName, Proc::AudioFormatterCreator creator) override;

private:
    void Record(Registration registration);
    // Records a typed registration; keeps the first orphan creator.
    template <class Creator>
    void RecordTyped(const char* kind, const std::string& implName, Creator creator);

    // Asynchronous loads register from task threads.
    mutable std::mutex m_mutex;
    std::vector<Registration> m_registrations;
    Proc::FilterOrphanCreator m_firstOrphanCreator = nullptr;
};

} // namespace Tarvex::Inspect
