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
    // Settings are plain values: copies share nothing.
    SettingsFilter(const SettingsFilter&) = default;
    // Copies the settings' values.
    SettingsFilter& operator=(const SettingsFilter&) = default;
    virtual ~SettingsFilter();

    // The class id of the settings class, the same for every object of the
    // class; a registration's class id must be this text to match.
    virtual const std::string& GetClassId() const = 0;
};

// Settings of the audio-volume filter.
class TARVEX_PLATFORM_EXPORT SettingsFilterAudioVolume : public SettingsFilter {
public:
    // "Tarvex.SettingsFilterAudioVolume".
    static const std::string CLASS_ID;

    // CLASS_ID.
    const std::string& GetClassId() const override;

    // Linear gain applied to every sample; 1 leaves the signal unchanged.
    double gain = 1.0;
};

} // namespace Tarvex::Proc
