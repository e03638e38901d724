#pragma once

// The media stream interfaces and formats that filters consume and produce,
// and the host objects handed to creators.

#include <Tarvex/RefCount.h>
#include <Tarvex/Visibility.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvex::Proc {

struct VideoFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double frameRate = 0.0;
};

struct AudioFormat {
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
};

// A span of media time in microseconds, end exclusive.
struct TimeRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// The four media streams: what filters consume and produce.

class TARVEX_INTERFACE IStreamVideo : public virtual IRefCountable {
public:
    virtual VideoFormat GetVideoFormat() const = 0;

protected:
    ~IStreamVideo() override = default;
};

class TARVEX_INTERFACE IStreamAudioEx : public virtual IRefCountable {
public:
    virtual AudioFormat GetAudioFormat() const = 0;

protected:
    ~IStreamAudioEx() override = default;
};

class TARVEX_INTERFACE IStreamSubtitle : public virtual IRefCountable {
public:
    virtual std::string GetLanguage() const = 0;

protected:
    ~IStreamSubtitle() override = default;
};

class TARVEX_INTERFACE IStreamRaw : public virtual IRefCountable {
public:
    virtual std::uint64_t GetSize() const = 0;

protected:
    ~IStreamRaw() override = default;
};

// The host's collaborators that the filter factory hands to creators.

class TARVEX_INTERFACE IEffectFactory : public virtual IRefCountable {
public:
    virtual std::vector<std::string> GetEffectNames() const = 0;

protected:
    ~IEffectFactory() override = default;
};

class TARVEX_INTERFACE IFactoryDataVideo : public virtual IRefCountable {
public:
    virtual VideoFormat GetDefaultFormat() const = 0;

protected:
    ~IFactoryDataVideo() override = default;
};

class TARVEX_INTERFACE IASSLibrary : public virtual IRefCountable {
public:
    virtual std::string GetVersion() const = 0;

protected:
    ~IASSLibrary() override = default;
};

// The audio-formatter algorithm built by the algorithm factory.
class TARVEX_INTERFACE IAudioFormatter : public virtual IRefCountable {
public:
    virtual AudioFormat GetOutputFormat(const AudioFormat& input) const = 0;

protected:
    ~IAudioFormatter() override = default;
};

// The audio-volume filter, built through the audio class-id path.
class TARVEX_INTERFACE IFilterAudioVolume : public virtual IRefCountable {
public:
    virtual double GetGain() const = 0;

protected:
    ~IFilterAudioVolume() override = default;
};

} // namespace Tarvex::Proc
