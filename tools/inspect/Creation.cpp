// The default creations of --create, each through a real filter factory.
#include "Creation.h"

#include "Failure.h"
#include "Inputs.h"
#include "Inspection.h"
#include "Recorder.h"
#include "Table.h"

#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/Proc/Config.h>

#include <boost/json.hpp>

#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <tuple>

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

using namespace Proc;

const std::string& DEFAULT = ImplNames::DEFAULT;

// A creation through the factory; true when it built a filter.
using Creation = std::function<bool(IFilterFactory& factory, const Inputs& in)>;

const std::map<std::string, Creation>& TypedCreations()
{
    static const std::map<std::string, Creation> creations = {
        {"Resize", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterResize(in.video, DEFAULT)); }},
        {"FrameRate", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterFrameRate(in.video, DEFAULT)); }},
        {"Resample", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterResample(in.audio, DEFAULT)); }},
        {"AudioHistogram", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterAudioHistogram(in.audio, DEFAULT)); }},
        {"AudioMixer", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterAudioMixer(DEFAULT)); }},
        {"AudioVolume", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterAudioVolume(in.audio, DEFAULT)); }},
        {"AudioFormatter", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterAudioFormatter(in.audio, DEFAULT)); }},
        {"CutController", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterCutController(in.raw, TimeRange{0, 1000000}, DEFAULT)); }},
        {"RepeatController", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterRepeatController(DEFAULT)); }},
        {"SubtitleDrawer", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterSubtitleDrawer(in.subtitle, DEFAULT)); }},
        {"ApplyEffectsVideo", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterApplyEffectsVideo(in.video, DEFAULT)); }},
        {"ApplyEffectsAudio", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterApplyEffectsAudio(in.audio, DEFAULT)); }},
        {"CRCStreamController", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterCRCStreamController(DEFAULT)); }},
        {"CacheController", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterCacheController(DEFAULT)); }},
        {"CropDetector", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterCropDetector(DEFAULT)); }},
        {"SeekController", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterSeekController(DEFAULT)); }},
        {"JoinVideo", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterJoinVideo(DEFAULT)); }},
        {"JoinAudio", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterJoinAudio(DEFAULT)); }},
        {"JoinRaw", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterJoinRaw(DEFAULT)); }},
        {"SmartMapVideo", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterSmartMapVideo(DEFAULT)); }},
        {"SmartMapAudio", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterSmartMapAudio(DEFAULT)); }},
        {"RepeatVideo", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterRepeatVideo(in.video, DEFAULT)); }},
        {"RepeatAudio", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterRepeatAudio(in.audio, DEFAULT)); }},
        {"VolumeDetector", [](IFilterFactory& f, const Inputs&) { return bool(f.CreateFilterVolumeDetector(DEFAULT)); }},
        {"OverlayStream", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterOverlayStream(in.video, DEFAULT)); }},
        {"LosslessDetector", [](IFilterFactory& f, const Inputs& in) { return bool(f.CreateFilterLosslessDetector(in.video, in.video, DEFAULT)); }},
    };
    return creations;
}

bool CreateByClassId(IFilterFactory& factory, const Inputs& in, const std::string& kind, const SettingsFilter& settings)
{
    if (kind == "AudioEx") {
        return bool(factory.CreateFilterAudioEx(in.audio, settings, DEFAULT));
    }
    if (kind == "VideoEx") {
        return bool(factory.CreateFilterVideoEx(in.video, settings, DEFAULT));
    }
    if (kind == "SubtitleEx") {
        return bool(factory.CreateFilterSubtitleEx(in.subtitle, settings, DEFAULT));
    }
    return bool(factory.CreateFilterRawEx(in.raw, settings, DEFAULT));
}

// No factory operation builds the orphan kind, so its first creator is called
// directly, as the filter modules register it.
bool CreateOrphan()
{
    Recorder recorder;
    for (const std::string& module : FilterLoadOrder()) {
        Load(module, FILTER_ENTRY_POINT, recorder);
    }
    const FilterOrphanCreator creator = recorder.FirstOrphanCreator();
    if (!creator) {
        throw std::runtime_error("no module that the filter factory loads registered an orphan creator");
    }
    return bool(creator());
}

// Asynchronous loads go on after Create has returned: collect them all, so that
// every creation sees every registration.
void WaitForLoads()
{
    for (const std::string& module : FilterLoadOrder()) {
        Core::PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP).GetPluginState(module);
    }
    for (const std::string& module : AlgorithmLoadOrder()) {
        Core::PluginLoader::Instance(std::string()).GetPluginState(module);
    }
}

bool Create(const CreationReport& creation, IFilterFactory& factory, const Inputs& in)
{
    if (creation.registry == Registry::Algorithm) {
        const AlgorithmFactoryPtr algorithms = AlgorithmFactory::Create();
        WaitForLoads();
        return bool(algorithms->CreateAudioFormatter());
    }
    if (creation.registry == Registry::ClassId) {
        if (creation.classId == SettingsFilterAudioVolume::CLASS_ID) {
            return CreateByClassId(factory, in, creation.kind, SettingsFilterAudioVolume());
        }
        return CreateByClassId(factory, in, creation.kind, ClassIdSettings(creation.classId));
    }
    if (creation.kind == "Orphan") {
        return CreateOrphan();
    }
    const auto found = TypedCreations().find(creation.kind);
    if (found == TypedCreations().end()) {
        throw std::logic_error("the inspector knows no creation operation for the kind " + creation.kind);
    }
    return found->second(factory, in);
}

std::string Describe(const CreationReport& creation)
{
    if (creation.registry == Registry::Factory) {
        return "filter factory";
    }
    if (creation.registry == Registry::Algorithm) {
        return creation.kind + " algorithm";
    }
    return creation.kind + (creation.classId.empty() ? "" : " " + creation.classId) + " filter";
}

void CreateAll(const std::vector<CreationReport>& plan, Channel& channel)
{
    // Declared first: the factory refers to inputs.factoryDataVideo.
    const Inputs inputs;
    channel.Phase("creating the filter factory");
    const FilterFactoryPtr factory = FilterFactory::Create(inputs.effectFactory, inputs.factoryDataVideo, inputs.assLibrary);
    WaitForLoads();
    channel.Send(json::value_from(CreationReport{.registry = Registry::Factory, .kind = "FilterFactory", .ok = true}));
    for (CreationReport creation : plan) {
        channel.Phase("creating the default " + Describe(creation));
        try {
            creation.ok = Create(creation, *factory, inputs);
            if (!creation.ok) {
                creation.error = "the creation returned no object";
            }
        } catch (...) {
            const Failure failure = DescribeCurrentException();
            creation.error = failure.description;
            creation.location = failure.location;
        }
        channel.Send(json::value_from(creation));
    }
}

} // namespace

std::vector<CreationReport> PlanCreations(const std::vector<ModuleReport>& modules)
{
    std::vector<CreationReport> plan;
    std::set<std::tuple<Registry, std::string, std::string>> planned;
    for (const ModuleReport& module : modules) {
        if (!InLoadOrder(module.module, module.entryPoint)) {
            continue;
        }
        for (const Registration& registration : module.registrations) {
            if (!planned.emplace(registration.registry, registration.kind, registration.classId).second) {
                continue;
            }
            if (registration.kind == "AudioEx" && registration.classId == SettingsFilterAudioVolume::CLASS_ID) {
                plan.push_back({.registry = Registry::Typed, .kind = "AudioVolume"});
            }
            plan.push_back({.registry = registration.registry, .kind = registration.kind, .classId = registration.classId});
        }
    }
    return plan;
}

std::vector<CreationReport> RunCreations(const std::vector<CreationReport>& plan, std::chrono::seconds limit)
{
    const IsolatedRun run = RunIsolated(json::object{{"task", "creations"}, {"plan", json::value_from(plan)}}, limit);
    std::vector<CreationReport> results;
    for (const json::value& message : run.messages) {
        results.push_back(json::value_to<CreationReport>(message));
    }
    if (!run.log.empty()) {
        // Not a module's: the creations' child loads every module.
        PrintLog(run.log, std::cerr);
    }
    if (run.failure) {
        // The first result is the factory's, then one per planned creation; a
        // failure after the last one is the factory's again (its release).
        const std::size_t done = results.empty() ? 0 : results.size() - 1;
        CreationReport failed = !results.empty() && done < plan.size() ? plan[done] : CreationReport{.registry = Registry::Factory, .kind = "FilterFactory"};
        failed.error = Describe(*run.failure);
        results.push_back(failed);
    }
    return results;
}

void RunCreationTask(const json::object& task, Channel& channel)
{
    CreateAll(json::value_to<std::vector<CreationReport>>(task.at("plan")), channel);
}

} // namespace Tarvex::Inspect
