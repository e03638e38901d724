#pragma once

// The result interfaces of the typed filter kinds.

#include <Tarvex/Proc/Media.h>

namespace Tarvex::Proc {

// Result interfaces of the typed filter kinds. Each kind has its own, so that
// a client gets a distinct type per kind; a filter that produces a stream
// derives from that stream's interface.

// What CreateFilterResize returns: a video stream.
class TARVEX_INTERFACE IFilterResize : public virtual IStreamVideo {
protected:
    ~IFilterResize() override = default;
};

// What CreateFilterFrameRate returns: a video stream.
class TARVEX_INTERFACE IFilterFrameRate : public virtual IStreamVideo {
protected:
    ~IFilterFrameRate() override = default;
};

// What CreateFilterResample returns: an audio stream.
class TARVEX_INTERFACE IFilterResample : public virtual IStreamAudioEx {
protected:
    ~IFilterResample() override = default;
};

// What CreateFilterAudioHistogram returns: an audio stream.
class TARVEX_INTERFACE IFilterAudioHistogram : public virtual IStreamAudioEx {
protected:
    ~IFilterAudioHistogram() override = default;
};

// What CreateFilterAudioMixer returns: an audio stream.
class TARVEX_INTERFACE IFilterAudioMixer : public virtual IStreamAudioEx {
protected:
    ~IFilterAudioMixer() override = default;
};

// What CreateFilterAudioFormatter returns: an audio stream.
class TARVEX_INTERFACE IFilterAudioFormatter : public virtual IStreamAudioEx {
protected:
    ~IFilterAudioFormatter() override = default;
};

// What CreateFilterCutController returns: a raw stream.
class TARVEX_INTERFACE IFilterCutController : public virtual IStreamRaw {
protected:
    ~IFilterCutController() override = default;
};

// What CreateFilterRepeatController returns: a counted object.
class TARVEX_INTERFACE IFilterRepeatController : public virtual IRefCountable {
protected:
    ~IFilterRepeatController() override = default;
};

// What CreateFilterSubtitleDrawer returns: a video stream.
class TARVEX_INTERFACE IFilterSubtitleDrawer : public virtual IStreamVideo {
protected:
    ~IFilterSubtitleDrawer() override = default;
};

// What CreateFilterApplyEffectsVideo returns: a video stream.
class TARVEX_INTERFACE IFilterApplyEffectsVideo : public virtual IStreamVideo {
protected:
    ~IFilterApplyEffectsVideo() override = default;
};

// What CreateFilterApplyEffectsAudio returns: an audio stream.
class TARVEX_INTERFACE IFilterApplyEffectsAudio : public virtual IStreamAudioEx {
protected:
    ~IFilterApplyEffectsAudio() override = default;
};

// What CreateFilterCRCStreamController returns: a counted object.
class TARVEX_INTERFACE IFilterCRCStreamController : public virtual IRefCountable {
protected:
    ~IFilterCRCStreamController() override = default;
};

// What CreateFilterCacheController returns: a counted object.
class TARVEX_INTERFACE IFilterCacheController : public virtual IRefCountable {
protected:
    ~IFilterCacheController() override = default;
};

// What CreateFilterCropDetector returns: a counted object.
class TARVEX_INTERFACE IFilterCropDetector : public virtual IRefCountable {
protected:
    ~IFilterCropDetector() override = default;
};

// What CreateFilterSeekController returns: a counted object.
class TARVEX_INTERFACE IFilterSeekController : public virtual IRefCountable {
protected:
    ~IFilterSeekController() override = default;
};

// What CreateFilterJoinVideo returns: a video stream.
class TARVEX_INTERFACE IFilterJoinVideo : public virtual IStreamVideo {
protected:
    ~IFilterJoinVideo() override = default;
};

// What CreateFilterJoinAudio returns: an audio stream.
class TARVEX_INTERFACE IFilterJoinAudio : public virtual IStreamAudioEx {
protected:
    ~IFilterJoinAudio() override = default;
};

// What CreateFilterJoinRaw returns: a raw stream.
class TARVEX_INTERFACE IFilterJoinRaw : public virtual IStreamRaw {
protected:
    ~IFilterJoinRaw() override = default;
};

// What CreateFilterSmartMapVideo returns: a video stream.
class TARVEX_INTERFACE IFilterSmartMapVideo : public virtual IStreamVideo {
protected:
    ~IFilterSmartMapVideo() override = default;
};

// What CreateFilterSmartMapAudio returns: an audio stream.
class TARVEX_INTERFACE IFilterSmartMapAudio : public virtual IStreamAudioEx {
protected:
    ~IFilterSmartMapAudio() override = default;
};

// What CreateFilterRepeatVideo returns: a video stream.
class TARVEX_INTERFACE IFilterRepeatVideo : public virtual IStreamVideo {
protected:
    ~IFilterRepeatVideo() override = default;
};

// What CreateFilterRepeatAudio returns: an audio stream.
class TARVEX_INTERFACE IFilterRepeatAudio : public virtual IStreamAudioEx {
protected:
    ~IFilterRepeatAudio() override = default;
};

// What CreateFilterVolumeDetector returns: a counted object.
class TARVEX_INTERFACE IFilterVolumeDetector : public virtual IRefCountable {
protected:
    ~IFilterVolumeDetector() override = default;
};

// What CreateFilterOverlayStream returns: a video stream.
class TARVEX_INTERFACE IFilterOverlayStream : public virtual IStreamVideo {
protected:
    ~IFilterOverlayStream() override = default;
};

// What CreateFilterLosslessDetector returns: a counted object.
class TARVEX_INTERFACE IFilterLosslessDetector : public virtual IRefCountable {
protected:
    ~IFilterLosslessDetector() override = default;
};

} // namespace Tarvex::Proc
