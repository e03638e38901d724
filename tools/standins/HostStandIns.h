#pragma once

// Stand-ins for a host's objects: the collaborators a host hands to
// FilterFactory::Create, the streams it creates filters from, and settings
// that report a given class id. Minimal, with fixed answers; the inspector
// creates filters with them, the tests use them as their host's.

#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/Visibility.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Proc {

inline constexpr VideoFormat kStandInVideoFormat{1280, 720, 25.0};

class StandInVideoStream final : public RefCounted<IStreamVideo> {
public:
    VideoFormat GetVideoFormat() const override { return kStandInVideoFormat; }
};

class StandInAudioStream final : public RefCounted<IStreamAudioEx> {
public:
    AudioFormat GetAudioFormat() const override { return {44100, 2}; }
};

class StandInSubtitleStream final : public RefCounted<IStreamSubtitle> {
public:
    std::string GetLanguage() const override { return "en"; }
};

class StandInRawStream final : public RefCounted<IStreamRaw> {
public:
    std::uint64_t GetSize() const override { return 4096; }
};

class StandInEffectFactory final : public RefCounted<IEffectFactory> {
public:
    std::vector<std::string> GetEffectNames() const override { return {}; }
};

class StandInFactoryDataVideo final : public RefCounted<IFactoryDataVideo> {
public:
    VideoFormat GetDefaultFormat() const override { return kStandInVideoFormat; }
};

class StandInASSLibrary final : public RefCounted<IASSLibrary> {
public:
    std::string GetVersion() const override { return "stand-in"; }
};

// Settings that report the class id they were made with, for class ids whose
// own settings class the caller does not have. Default visibility: fixture
// modules use it too.
class TARVEX_INTERFACE ClassIdSettings : public SettingsFilter {
public:
    explicit ClassIdSettings(std::string classId) : m_classId(std::move(classId)) {}
    const std::string& GetClassId() const override { return m_classId; }

private:
    std::string m_classId;
};

} // namespace Tarvex::Proc
