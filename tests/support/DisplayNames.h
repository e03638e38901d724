#pragma once

// The display name of every typed kind, written out by hand so that the tests
// check the module's list.

#include <array>
#include <ostream>
#include <string_view>

namespace Tarvex::Testing {

// A typed filter kind and the name its lookup failures use for it.
struct KindDisplayName {
    std::string_view kind;
    std::string_view displayName;
};

// Names the kind in test output.
inline void PrintTo(const KindDisplayName& k, std::ostream* out)
{
    *out << k.kind;
}

// Every typed kind a client can create, in registration order. Orphan has no
// creation operation and therefore no display name.
inline constexpr std::array<KindDisplayName, 25> kKindDisplayNames{{
    {"Resize", "Resize filter"},
    {"FrameRate", "FrameRate filter"},
    {"Resample", "Resample filter"},
    {"AudioHistogram", "AudioHistogram filter"},
    {"AudioMixer", "Audio mixer filter"},
    {"AudioFormatter", "AudioFormatter filter"},
    {"CutController", "CutController filter"},
    {"RepeatController", "RepeatController filter"},
    {"SubtitleDrawer", "SubtitleDrawer filter"},
    {"ApplyEffectsVideo", "ApplyEffectsVideo filter"},
    {"ApplyEffectsAudio", "ApplyEffectsAudio filter"},
    {"CRCStreamController", "CRCStreamController"},
    {"CacheController", "CacheController filter"},
    {"CropDetector", "CropDetector"},
    {"SeekController", "SeekController filter"},
    {"JoinVideo", "JoinVideo filter"},
    {"JoinAudio", "JoinAudio filter"},
    {"JoinRaw", "JoinRaw filter"},
    {"SmartMapVideo", "SmartMap video filter"},
    {"SmartMapAudio", "SmartMap audio filter"},
    {"RepeatVideo", "RepeatVideo filter"},
    {"RepeatAudio", "RepeatAudio filter"},
    {"VolumeDetector", "VolumeDetector"},
    {"OverlayStream", "OverlayStream filter"},
    {"LosslessDetector", "LosslessDetector"},
}};

} // namespace Tarvex::Testing
