#pragma once

// The media stream interfaces and formats that filters consume and produce,
// and the host objects handed to creators.

#include <Tarvex/RefCount.h>
#include <Tarvex/Visibility.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvex::Proc {

// The picture a video stream carries.
struct VideoFormat {
    std::uint32_t width = 0;  // in pixels
    std::uint32_t height = 0; // in pixels
    double frameRate = 0.0;   // in frames per second
};

// The samples an audio stream carries.
struct AudioFormat {
    std::uint32_t sampleRate = 0; // in samples per second
    std::uint32_t channels = 0;   // number of channels
};

// A span of media time in microseconds, end exclusive.
struct TimeRange {
    std::int64_t start = 0; // first microsecond in the range
    std::int64_t end = 0;   // first microsecond after it
};

// The four media streams: what filters consume and produce. Streams are
// counted objects, held through boost::intrusive_ptr; a filter holds a
// reference to its input for as long as it needs it.

// A video stream.
class TARVEX_INTERFACE IStreamVideo : public virtual IRefCountable {
public:
    // The format of the pictures the stream delivers.
    virtual VideoFormat GetVideoFormat() const = 0;

protected:
    ~IStreamVideo() override = default;
};

// An audio stream: the input and result of the audio filters and of the
// audio class-id creations (CreateFilterAudioEx).
class TARVEX_INTERFACE IStreamAudioEx : public virtual IRefCountable {
public:
    // The format of the samples the stream delivers.
    virtual AudioFormat GetAudioFormat() const = 0;

protected:
    ~IStreamAudioEx() override = default;
};

// A subtitle stream.
class TARVEX_INTERFACE IStreamSubtitle : public virtual IRefCountable {
public:
    // The language of the subtitles, as a tag such as "en".
    virtual std::string GetLanguage() const = 0;

protected:
    ~IStreamSubtitle() override = default;
};

// A stream of bytes that no filter decodes.
class TARVEX_INTERFACE IStreamRaw : public virtual IRefCountable {
public:
    // The number of bytes in the stream.
    virtual std::uint64_t GetSize() const = 0;

protected:
    ~IStreamRaw() override = default;
};

// The host's collaborators that the filter factory hands to creators.

// The host's effect factory; the filter factory holds a counted reference.
class TARVEX_INTERFACE IEffectFactory : public virtual IRefCountable {
public:
    // The names of the effects the host provides.
    virtual std::vector<std::string> GetEffectNames() const = 0;

protected:
    ~IEffectFactory() override = default;
};

// The host's video factory data, handed to the video class-id creators.
class TARVEX_INTERFACE IFactoryDataVideo : public virtual IRefCountable {
public:
    // The picture format new video filters start from.
    virtual VideoFormat GetDefaultFormat() const = 0;

protected:
    ~IFactoryDataVideo() override = default;
};

// The host's subtitle library, handed to subtitle drawers.
class TARVEX_INTERFACE IASSLibrary : public virtual IRefCountable {
public:
    // The library's version text.
    virtual std::string GetVersion() const = 0;

protected:
    ~IASSLibrary() override = default;
};

// The audio-formatter algorithm built by the algorithm factory.
class TARVEX_INTERFACE IAudioFormatter : public virtual IRefCountable {
public:
    // The format the algorithm turns input into.
    virtual AudioFormat GetOutputFormat(const AudioFormat& input) const = 0;

protected:
    ~IAudioFormatter() override = default;
};

// The audio-volume filter, built through the audio class-id path.
// CreateFilterAudioVolume returns it; the object is also the IStreamAudioEx
// that CreateFilterAudioEx returns for SettingsFilterAudioVolume.
class TARVEX_INTERFACE IFilterAudioVolume : public virtual IRefCountable {
public:
    // The linear gain the filter applies, from its settings.
    virtual double GetGain() const = 0;

protected:
    ~IFilterAudioVolume() override = default;
};

} // namespace Tarvex::Proc
