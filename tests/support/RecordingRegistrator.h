/*
 * Turns the registration calls of both factory interfaces into lines of text that a test can
 * compare. Macros write most of the overrides; each override drops the creator it is given and
 * passes its operation and name to Record, which appends under the mutex. Readers get a copy, in
 * the order the calls took the lock.
 */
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
        // The copy is made under the lock, so no other thread can grow the list meanwhile.
        const std::lock_guard lock(m_mutex);
        return m_registrations;
    }

#define TARVEX_FILTER_KIND(Kind, Display)                                                                                            \
    void RegisterFilter##Kind(const std::string& implName, Proc::Filter##Kind##Creator) override { Record("Filter" #Kind, implName); }
#include <Tarvex/Proc/FilterKinds.def>

// The class id goes before the implementation name: RegisterFilterRawEx with "id" and "impl" is
// recorded as "FilterRawEx id/impl".
#define TARVEX_RECORD_CLASS_ID(Kind)                                                                                                                           \
    void Register##Kind(const std::string& classId, const std::string& implName, Proc::Kind##Creator) override { Record(#Kind, classId + "/" + implName); }
    TARVEX_RECORD_CLASS_ID(FilterAudioEx)
    TARVEX_RECORD_CLASS_ID(FilterVideoEx)
    TARVEX_RECORD_CLASS_ID(FilterSubtitleEx)
    TARVEX_RECORD_CLASS_ID(FilterRawEx)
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
