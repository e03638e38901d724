#pragma once

// SettingsFilter, the base of filter settings, and the audio-volume settings.

#include <Tarvex/PlatformExport.h>

#include <string>

namespace Tarvex::Proc {

// Base of filter settings. The class id names the settings class and selects
// the filters registered for it.
class TARVEX_PLATFORM_EXPORT SettingsFilter {
public:
    SettingsFilter() = default;
    SettingsFilter(const SettingsFilter&) = default;
    SettingsFilter& operator=(const SettingsFilter&) = default;
    virtual ~SettingsFilter();

    virtual const std::string& GetClassId() const = 0;
};

// Settings of the audio-volume filter.
class TARVEX_PLATFORM_EXPORT SettingsFilterAudioVolume : public SettingsFilter {
public:
    static const std::string CLASS_ID;

    const std::string& GetClassId() const override;

    // Linear gain applied to every sample; 1 leaves the signal unchanged.
    double gain = 1.0;
};

} // namespace Tarvex::Proc
