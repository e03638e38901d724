// Inspection of plugin modules: plans the jobs from the factories' load
// order, runs each in a child process and marks the defaults.
#include "Inspection.h"
#include "JsonText.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"
#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/Proc/Config.h>

#include <boost/json.hpp>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

using Core::Details::LoadInfo;
using Core::Details::PluginState;

bool Contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::ranges::find(list, name) != list.end();
}

std::vector<std::string> Concatenated(std::vector<std::string> list, const std::vector<std::string>& more)
{
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

Outcome OutcomeOf(PluginState state)
{
    switch (state) {
    case PluginState::Loaded:
        return Outcome::Loaded;
    case PluginState::LoadFailed:
        return Outcome::LoadFailed;
    case PluginState::RegistrationFailed:
        return Outcome::RegistrationFailed;
    case PluginState::Pending:
        break;
    }
    // Still Pending once the load was waited for: the loader never started
    // it, because the module is disabled.
    return Outcome::Disabled;
}

ModuleReport InspectModule(const Job& job, const std::string& pluginDir, Channel& channel)
{
    Core::PluginLoader& loader = Core::PluginLoader::Instance(kInspectorGroup);
    std::mutex mutex;
    std::optional<LoadInfo> loadInfo;
    loader.SetLoadCallback([&](const LoadInfo& info) {
        const std::lock_guard lock(mutex);
        loadInfo = info;
    });

    Recorder recorder;
    channel.Phase("loading " + job.module + " through " + job.entryPoint);
    const PluginState state = Load(job.module, job.entryPoint, recorder);
    loader.SetLoadCallback({});

    ModuleReport report{.module = job.module, .entryPoint = job.entryPoint, .outcome = OutcomeOf(state), .registrations = recorder.Registrations()};
    // Asked after the load, which it must not speed up by opening the module first.
    if (state == PluginState::LoadFailed && job.optional && Core::Details::IsOtherFactorysModule(ioPath(pluginDir), job.module, job.entryPoint)) {
        report.outcome = Outcome::Skipped;
    } else if (state == PluginState::LoadFailed || state == PluginState::RegistrationFailed) {
        report.error = loader.GetErrorDescription(job.module);
    }
    const std::lock_guard lock(mutex);
    if (loadInfo) {
        report.loadTimeNs = loadInfo->loadDuration.count();
        report.registrationTimeNs = loadInfo->registrationDuration.count();
    }
    return report;
}

ModuleReport InspectIsolated(const Job& job, const std::string& pluginDir, std::chrono::seconds limit)
{
    json::object task = {{"task", "module"}, {"entryPoint", job.entryPoint}, {"optional", job.optional}};
    PutText(task, "module", job.module);
    PutText(task, "pluginDir", pluginDir);
    IsolatedRun run = RunIsolated(task, limit, LimitScope::Run);
    ModuleReport report{.module = job.module, .entryPoint = job.entryPoint};
    if (run.messages.size() == 1) {
        report = json::value_to<ModuleReport>(run.messages.front());
    }
    report.log = std::move(run.log);
    // A failure at unload keeps what the inspection found: a module that
    // loaded has failed after all, a failed one keeps its outcome, a skipped
    // one stays unreported (its other entry point's row tells).
    if (!run.failure || report.outcome == Outcome::Skipped) {
        return report;
    }
    if (run.failure->atUnload && report.outcome != Outcome::Loaded) {
        report.error += (report.error.empty() ? "" : "\n") + Describe(*run.failure);
        return report;
    }
    report.outcome = run.failure->Crashed() ? Outcome::Crashed : run.failure->kind == RunFailure::Kind::TimedOut ? Outcome::TimedOut : Outcome::Error;
    report.error = Describe(*run.failure);
    return report;
}

// Typed kinds and class ids: the first registration in load order wins. The
// algorithm factory's creator slot is replaced by each registration: the last
// one wins.
void MarkDefaults(std::vector<ModuleReport*>& loaded)
{
    std::set<std::tuple<Registry, std::string, std::string>> taken;
    Registration* lastAlgorithm = nullptr;
    for (ModuleReport* module : loaded) {
        for (Registration& registration : module->registrations) {
            if (registration.registry == Registry::Algorithm) {
                lastAlgorithm = &registration;
            } else {
                registration.isDefault = taken.emplace(registration.registry, registration.kind, registration.classId).second;
            }
        }
    }
    if (lastAlgorithm) {
        lastAlgorithm->isDefault = true;
    }
}

} // namespace

std::vector<std::string> AlgorithmLoadOrder()
{
    return Concatenated(Proc::AlgorithmFactory::GetPluginList(), Core::PluginLoader::Instance(std::string()).GetExtraPlugins());
}

std::vector<std::string> FilterLoadOrder()
{
    return Concatenated(Proc::FilterFactory::GetPluginList(),
                        Core::PluginLoader::Instance(Proc::CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP).GetExtraPlugins());
}

std::vector<Job> PlanJobs(const std::vector<std::string>& names)
{
    const auto shown = [&](const std::string& name) { return names.empty() || Contains(names, name); };
    std::vector<Job> jobs;
    const auto plan = [&](const std::vector<std::string>& listed, const std::vector<std::string>& order, const std::string& entryPoint) {
        for (std::size_t index = 0; index < order.size(); ++index) {
            jobs.push_back({.module = order[index], .entryPoint = entryPoint, .optional = index >= listed.size(), .inLoadOrder = true, .shown = shown(order[index])});
        }
    };
    plan(Proc::AlgorithmFactory::GetPluginList(), AlgorithmLoadOrder(), kAlgorithmEntryPoint);
    plan(Proc::FilterFactory::GetPluginList(), FilterLoadOrder(), kFilterEntryPoint);
    for (const std::string& name : UnloadedNames(names)) {
        for (const std::string& entryPoint : {kAlgorithmEntryPoint, kFilterEntryPoint}) {
            jobs.push_back({.module = name, .entryPoint = entryPoint, .optional = true, .inLoadOrder = false, .shown = true});
        }
    }
    return jobs;
}

std::vector<std::string> UnloadedNames(const std::vector<std::string>& names)
{
    const std::vector<std::string> loaded = Concatenated(AlgorithmLoadOrder(), FilterLoadOrder());
    std::vector<std::string> unloaded;
    for (const std::string& name : names) {
        if (!Contains(loaded, name) && !Contains(unloaded, name)) {
            unloaded.push_back(name);
        }
    }
    return unloaded;
}

bool InLoadOrder(const std::string& module, const std::string& entryPoint)
{
    return Contains(entryPoint == kAlgorithmEntryPoint ? AlgorithmLoadOrder() : FilterLoadOrder(), module);
}

PluginState Load(const std::string& module, const std::string& entryPoint, Recorder& recorder)
{
    Core::PluginLoader& loader = Core::PluginLoader::Instance(kInspectorGroup);
    if (entryPoint == kAlgorithmEntryPoint) {
        loader.LoadPlugins<Proc::IAlgorithmFactoryRegistrator>({module}, entryPoint, &recorder);
    } else {
        loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({module}, entryPoint, &recorder);
    }
    // Waits for an asynchronous load, which registers into recorder until then.
    return loader.GetPluginState(module);
}

std::vector<ModuleReport> InspectModules(const std::vector<Job>& jobs, const std::string& pluginDir, std::chrono::seconds limit,
                                         const std::function<void(const ModuleReport&)>& onShown)
{
    std::vector<ModuleReport> modules;
    modules.reserve(jobs.size());
    for (const Job& job : jobs) {
        modules.push_back(InspectIsolated(job, pluginDir, limit));
        if (job.shown && modules.back().outcome != Outcome::Skipped) {
            onShown(modules.back());
        }
    }
    std::vector<ModuleReport*> loaded;
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        if (jobs[index].inLoadOrder) {
            loaded.push_back(&modules[index]);
        }
    }
    MarkDefaults(loaded);

    std::vector<ModuleReport> shown;
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        if (jobs[index].shown && modules[index].outcome != Outcome::Skipped) {
            shown.push_back(std::move(modules[index]));
        }
    }
    return shown;
}

void RunModuleTask(const json::object& task, Channel& channel)
{
    const Job job{.module = GetText(task, "module"), .entryPoint = GetText(task, "entryPoint"), .optional = task.at("optional").as_bool()};
    channel.Send(json::value_from(InspectModule(job, GetText(task, "pluginDir"), channel)));
}

} // namespace Tarvex::Inspect
