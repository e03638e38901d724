// The default creations of --create, each through a real filter factory.
#include "Creation.h"

#include "Failure.h"
#include "FilterKind.h"
#include "KindCreation.h"
#include "Inputs.h"
#include "Inspection.h"
#include "Table.h"

#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <HostStandIns.h>
#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/Proc/Config.h>

#include <boost/json.hpp>

#include <iostream>
#include <optional>
#include <set>
#include <tuple>

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

using namespace Proc;

const std::string& kDefault = ImplNames::DEFAULT;

bool CreateByClassId(IFilterFactory& factory, const Inputs& in, const std::string& kind, const SettingsFilter& settings)
{
    if (kind == "AudioEx") {
        return bool(factory.CreateFilterAudioEx(in.audio, settings, kDefault));
    }
    if (kind == "VideoEx") {
        return bool(factory.CreateFilterVideoEx(in.video, settings, kDefault));
    }
    if (kind == "SubtitleEx") {
        return bool(factory.CreateFilterSubtitleEx(in.subtitle, settings, kDefault));
    }
    return bool(factory.CreateFilterRawEx(in.raw, settings, kDefault));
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
    if (creation.kind == "AudioVolume") {
        return bool(factory.CreateFilterAudioVolume(in.audio, kDefault));
    }
    const std::optional<FilterKind> kind = FilterKindNamed(creation.kind);
    if (!kind) {
        throw std::logic_error("the inspector knows no creation operation for the kind " + creation.kind);
    }
    return CreateTyped(*kind, factory, in);
}

std::string Describe(const CreationReport& creation)
{
    if (creation.registry == Registry::Factory) {
        return "filter factory";
    }
    if (creation.registry == Registry::Algorithm) {
        return creation.kind + " algorithm";
    }
    if (const std::optional<FilterKind> kind = FilterKindNamed(creation.kind)) {
        return std::string(NamesOf(*kind).display);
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
    const IsolatedRun run = RunIsolated(json::object{{"task", "creations"}, {"plan", json::value_from(plan)}}, limit, LimitScope::Phase);
    std::vector<CreationReport> results;
    for (const json::value& message : run.messages) {
        results.push_back(json::value_to<CreationReport>(message));
    }
    if (!run.log.Empty()) {
        // Not a module's: the creations' child loads every module.
        PrintLog(run.log, std::cerr);
    }
    if (!run.failure) {
        return results;
    }
    // The first result is the factory's, then one per planned creation: the
    // failure is the next one's. After the last one it is the factory's again
    // (its release, the modules' exit), whose row then says so.
    const std::size_t done = results.empty() ? 0 : results.size() - 1;
    if (results.empty() || done < plan.size()) {
        CreationReport failed = results.empty() ? CreationReport{.registry = Registry::Factory, .kind = "FilterFactory"} : plan[done];
        failed.error = Describe(*run.failure);
        results.push_back(failed);
    } else {
        results.front().ok = false;
        results.front().error = Describe(*run.failure);
    }
    return results;
}

void RunCreationTask(const json::object& task, Channel& channel)
{
    CreateAll(json::value_to<std::vector<CreationReport>>(task.at("plan")), channel);
}

} // namespace Tarvex::Inspect
