#pragma once

// SettingsFilterTranscript: the settings class of the sample transcript filter.

#include <Tarvex/Proc/Settings.h>
#include <Tarvex/Visibility.h>

#include <string>

namespace FiltersSpeech {

// Settings of the transcript filter, which clients pass to CreateFilterSubtitleEx.
// Header-only, so that clients need not link the plugin; default visibility, so
// that the plugin recognises an object a client made.
class TARVEX_INTERFACE SettingsFilterTranscript : public Tarvex::Proc::SettingsFilter {
public:
    static inline const std::string CLASS_ID = "FiltersSpeech.SettingsFilterTranscript";

    const std::string& GetClassId() const override { return CLASS_ID; }

    // Language of the transcript; empty keeps the language of the input.
    std::string language;
};

} // namespace FiltersSpeech
