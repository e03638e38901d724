// The default creation of each typed kind: one case per line of
// FilterKinds.def, each with the arguments of its creation operation.
#include "KindCreation.h"

#include "Inspection.h"
#include "Recorder.h"

#include <Tarvex/Proc/Config.h>

#include <stdexcept>
#include <string>

namespace Tarvex::Inspect {

using namespace Proc;

namespace {

const std::string& kDefault = ImplNames::DEFAULT;

// No factory operation builds the orphan kind, so its first creator is called
// directly, as the filter modules register it.
bool CreateOrphan()
{
    Recorder recorder;
    for (const std::string& module : FilterLoadOrder()) {
        Load(module, kFilterEntryPoint, recorder);
    }
    const FilterOrphanCreator creator = recorder.FirstOrphanCreator();
    if (!creator) {
        throw std::runtime_error("no module that the filter factory loads registered an orphan creator");
    }
    return bool(creator());
}

} // namespace

bool CreateTyped(FilterKind kind, IFilterFactory& f, const Inputs& in)
{
    switch (kind) {
    case FilterKind::Resize:
        return bool(f.CreateFilterResize(in.video, kDefault));
    case FilterKind::FrameRate:
        return bool(f.CreateFilterFrameRate(in.video, kDefault));
    case FilterKind::Resample:
        return bool(f.CreateFilterResample(in.audio, kDefault));
    case FilterKind::AudioHistogram:
        return bool(f.CreateFilterAudioHistogram(in.audio, kDefault));
    case FilterKind::AudioMixer:
        return bool(f.CreateFilterAudioMixer(kDefault));
    case FilterKind::AudioFormatter:
        return bool(f.CreateFilterAudioFormatter(in.audio, kDefault));
    case FilterKind::CutController:
        return bool(f.CreateFilterCutController(in.raw, TimeRange{0, 1000000}, kDefault));
    case FilterKind::RepeatController:
        return bool(f.CreateFilterRepeatController(kDefault));
    case FilterKind::SubtitleDrawer:
        return bool(f.CreateFilterSubtitleDrawer(in.subtitle, kDefault));
    case FilterKind::ApplyEffectsVideo:
        return bool(f.CreateFilterApplyEffectsVideo(in.video, kDefault));
    case FilterKind::ApplyEffectsAudio:
        return bool(f.CreateFilterApplyEffectsAudio(in.audio, kDefault));
    case FilterKind::CRCStreamController:
        return bool(f.CreateFilterCRCStreamController(kDefault));
    case FilterKind::CacheController:
        return bool(f.CreateFilterCacheController(kDefault));
    case FilterKind::CropDetector:
        return bool(f.CreateFilterCropDetector(kDefault));
    case FilterKind::SeekController:
        return bool(f.CreateFilterSeekController(kDefault));
    case FilterKind::JoinVideo:
        return bool(f.CreateFilterJoinVideo(kDefault));
    case FilterKind::JoinAudio:
        return bool(f.CreateFilterJoinAudio(kDefault));
    case FilterKind::JoinRaw:
        return bool(f.CreateFilterJoinRaw(kDefault));
    case FilterKind::SmartMapVideo:
        return bool(f.CreateFilterSmartMapVideo(kDefault));
    case FilterKind::SmartMapAudio:
        return bool(f.CreateFilterSmartMapAudio(kDefault));
    case FilterKind::RepeatVideo:
        return bool(f.CreateFilterRepeatVideo(in.video, kDefault));
    case FilterKind::RepeatAudio:
        return bool(f.CreateFilterRepeatAudio(in.audio, kDefault));
    case FilterKind::VolumeDetector:
        return bool(f.CreateFilterVolumeDetector(kDefault));
    case FilterKind::OverlayStream:
        return bool(f.CreateFilterOverlayStream(in.video, kDefault));
    case FilterKind::LosslessDetector:
        return bool(f.CreateFilterLosslessDetector(in.video, in.video, kDefault));
    case FilterKind::Orphan:
        return CreateOrphan();
    }
    throw std::logic_error("no filter kind " + std::to_string(static_cast<int>(kind)));
}

} // namespace Tarvex::Inspect
