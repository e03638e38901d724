// The creation of each typed kind: one case per line of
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

// No factory operation builds the orphan kind, so its first creator is called
// directly, as the filter modules register it.
bool CreateOrphan(const std::string& implName)
{
    // The search below cannot look for a name: it takes whichever orphan creator comes first. A
    // request for a named implementation therefore raises instead of being answered with another
    // one.
    if (implName != ImplNames::DEFAULT) {
        throw std::invalid_argument("the inspector creates the orphan kind only by default");
    }
    // Lives until the return, so it still exists while the creator that came from it runs.
    Recorder recorder;
    // One recorder takes every load, so the question after the loop covers the whole list and not
    // just its last module.
    for (const std::string& module : FilterLoadOrder()) {
        Load(module, kFilterEntryPoint, recorder);
    }
    const FilterOrphanCreator creator = recorder.FirstOrphanCreator();
    // A missing creator raises instead of returning false, which leaves false for a creator that
    // ran and built nothing.
    if (!creator) {
        throw std::runtime_error("no module that the filter factory loads registered an orphan creator");
    }
    return bool(creator());
}

} // namespace

// Each case passes implName on unchanged, with those members of in that its operation takes. An
// exception from the factory goes through to the caller; false means that the operation returned
// an empty result.
bool CreateTyped(FilterKind kind, IFilterFactory& f, const Inputs& in, const std::string& implName)
{
    // Keep this switch without a default label: one would silence the warning for a kind that has
    // no case.
    switch (kind) {
    case FilterKind::Resize:
        return bool(f.CreateFilterResize(in.video, implName));
    case FilterKind::FrameRate:
        return bool(f.CreateFilterFrameRate(in.video, implName));
    case FilterKind::Resample:
        return bool(f.CreateFilterResample(in.audio, implName));
    case FilterKind::AudioHistogram:
        return bool(f.CreateFilterAudioHistogram(in.audio, implName));
    case FilterKind::AudioMixer:
        return bool(f.CreateFilterAudioMixer(implName));
    case FilterKind::AudioFormatter:
        return bool(f.CreateFilterAudioFormatter(in.audio, implName));
    case FilterKind::CutController:
        // The only operation here that needs a value from outside in: a fixed time range, the same
        // for every implementation.
        return bool(f.CreateFilterCutController(in.raw, TimeRange{0, 1000000}, implName));
    case FilterKind::RepeatController:
        return bool(f.CreateFilterRepeatController(implName));
    case FilterKind::SubtitleDrawer:
        return bool(f.CreateFilterSubtitleDrawer(in.subtitle, implName));
    case FilterKind::ApplyEffectsVideo:
        return bool(f.CreateFilterApplyEffectsVideo(in.video, implName));
    case FilterKind::ApplyEffectsAudio:
        return bool(f.CreateFilterApplyEffectsAudio(in.audio, implName));
    case FilterKind::CRCStreamController:
        return bool(f.CreateFilterCRCStreamController(implName));
    case FilterKind::CacheController:
        return bool(f.CreateFilterCacheController(implName));
    case FilterKind::CropDetector:
        return bool(f.CreateFilterCropDetector(implName));
    case FilterKind::SeekController:
        return bool(f.CreateFilterSeekController(implName));
    case FilterKind::JoinVideo:
        return bool(f.CreateFilterJoinVideo(implName));
    case FilterKind::JoinAudio:
        return bool(f.CreateFilterJoinAudio(implName));
    case FilterKind::JoinRaw:
        return bool(f.CreateFilterJoinRaw(implName));
    case FilterKind::SmartMapVideo:
        return bool(f.CreateFilterSmartMapVideo(implName));
    case FilterKind::SmartMapAudio:
        return bool(f.CreateFilterSmartMapAudio(implName));
    case FilterKind::RepeatVideo:
        return bool(f.CreateFilterRepeatVideo(in.video, implName));
    case FilterKind::RepeatAudio:
        return bool(f.CreateFilterRepeatAudio(in.audio, implName));
    case FilterKind::VolumeDetector:
        return bool(f.CreateFilterVolumeDetector(implName));
    case FilterKind::OverlayStream:
        return bool(f.CreateFilterOverlayStream(in.video, implName));
    case FilterKind::LosslessDetector:
        // The operation takes two video inputs; the same one serves as both.
        return bool(f.CreateFilterLosslessDetector(in.video, in.video, implName));
    case FilterKind::Orphan:
        // Uses neither f nor in: CreateOrphan loads the modules itself.
        return CreateOrphan(implName);
    }
    // Every case above returns, so only a value without a case gets here, such as an integer cast
    // to FilterKind. Without the throw such a value would run off the end of the function.
    throw std::logic_error("no filter kind " + std::to_string(static_cast<int>(kind)));
}

} // namespace Tarvex::Inspect
