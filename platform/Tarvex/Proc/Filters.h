#pragma once

// The result interfaces of the typed filter kinds.

#include <Tarvex/Proc/Media.h>

namespace Tarvex::Proc {

// Result interfaces of the typed filter kinds. Each kind has its own, so that
// a client gets a distinct type per kind; a filter that produces a stream
// derives from that stream's interface.

class TARVEX_INTERFACE IFilterResize : public virtual IStreamVideo {
protected:
    ~IFilterResize() override = default;
};

class TARVEX_INTERFACE IFilterFrameRate : public virtual IStreamVideo {
protected:
    ~IFilterFrameRate() override = default;
};

class TARVEX_INTERFACE IFilterResample : public virtual IStreamAudioEx {
protected:
    ~IFilterResample() override = default;
};

class TARVEX_INTERFACE IFilterAudioHistogram : public virtual IStreamAudioEx {
protected:
    ~IFilterAudioHistogram() override = default;
};

class TARVEX_INTERFACE IFilterAudioMixer : public virtual IStreamAudioEx {
protected:
    ~IFilterAudioMixer() override = default;
};

class TARVEX_INTERFACE IFilterAudioFormatter : public virtual IStreamAudioEx {
protected:
    ~IFilterAudioFormatter() override = default;
};

class TARVEX_INTERFACE IFilterCutController : public virtual IStreamRaw {
protected:
    ~IFilterCutController() override = default;
};

class TARVEX_INTERFACE IFilterRepeatController : public virtual IRefCountable {
protected:
    ~IFilterRepeatController() override = default;
};

class TARVEX_INTERFACE IFilterSubtitleDrawer : public virtual IStreamVideo {
protected:
    ~IFilterSubtitleDrawer() override = default;
};

class TARVEX_INTERFACE IFilterApplyEffectsVideo : public virtual IStreamVideo {
protected:
    ~IFilterApplyEffectsVideo() override = default;
};

class TARVEX_INTERFACE IFilterApplyEffectsAudio : public virtual IStreamAudioEx {
protected:
    ~IFilterApplyEffectsAudio() override = default;
};

class TARVEX_INTERFACE IFilterCRCStreamController : public virtual IRefCountable {
protected:
    ~IFilterCRCStreamController() override = default;
};

class TARVEX_INTERFACE IFilterCacheController : public virtual IRefCountable {
protected:
    ~IFilterCacheController() override = default;
};

class TARVEX_INTERFACE IFilterCropDetector : public virtual IRefCountable {
protected:
    ~IFilterCropDetector() override = default;
};

class TARVEX_INTERFACE IFilterSeekController : public virtual IRefCountable {
protected:
    ~IFilterSeekController() override = default;
};

class TARVEX_INTERFACE IFilterJoinVideo : public virtual IStreamVideo {
protected:
    ~IFilterJoinVideo() override = default;
};

class TARVEX_INTERFACE IFilterJoinAudio : public virtual IStreamAudioEx {
protected:
    ~IFilterJoinAudio() override = default;
};

class TARVEX_INTERFACE IFilterJoinRaw : public virtual IStreamRaw {
protected:
    ~IFilterJoinRaw() override = default;
};

class TARVEX_INTERFACE IFilterSmartMapVideo : public virtual IStreamVideo {
protected:
    ~IFilterSmartMapVideo() override = default;
};

class TARVEX_INTERFACE IFilterSmartMapAudio : public virtual IStreamAudioEx {
protected:
    ~IFilterSmartMapAudio() override = default;
};

class TARVEX_INTERFACE IFilterRepeatVideo : public virtual IStreamVideo {
protected:
    ~IFilterRepeatVideo() override = default;
};

class TARVEX_INTERFACE IFilterRepeatAudio : public virtual IStreamAudioEx {
protected:
    ~IFilterRepeatAudio() override = default;
};

class TARVEX_INTERFACE IFilterVolumeDetector : public virtual IRefCountable {
protected:
    ~IFilterVolumeDetector() override = default;
};

class TARVEX_INTERFACE IFilterOverlayStream : public virtual IStreamVideo {
protected:
    ~IFilterOverlayStream() override = default;
};

class TARVEX_INTERFACE IFilterLosslessDetector : public virtual IRefCountable {
protected:
    ~IFilterLosslessDetector() override = default;
};

} // namespace Tarvex::Proc
