// Inspection of plugin modules: plans the jobs from the factories' load
// order, runs each in a child process and marks the defaults that the real
// factories report.
#include "Inspection.h"
#include "FilterKind.h"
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

// The module file the load of module looks for in folder; empty for a name
// the loader refuses.
std::string FileOf(const std::string& folder, const std::string& module)
{
    try {
        return Core::GetModuleFile(ioPath(folder), module).string();
    } catch (const std::invalid_argument&) {
        return {};
    }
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
    report.file = FileOf(pluginDir, job.module);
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

// The defaults as worked out from the modules' own loads, for when the real
// factories cannot tell (MarkDefaults): typed kinds and class ids, the first
// registration in load order; the algorithm factory, the last one.
void MarkInLoadOrder(std::vector<ModuleReport*>& loaded)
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

// Whether the factories list registration, made by module, under entry.
bool IsListedAs(const Registration& registration, const std::string& module, const Proc::Registration& entry)
{
    if (entry.module != module || entry.implName != registration.implName) {
        return false;
    }
    if (registration.registry == Registry::ClassId) {
        return entry.kind == registration.classId;
    }
    const std::optional<FilterKind> kind = FilterKindNamed(registration.kind);
    return registration.registry == Registry::Algorithm ? entry.kind == "AudioFormatter" : kind && entry.kind == NamesOf(*kind).display;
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

std::vector<ModuleReport> InspectModules(const std::vector<Job>& jobs, const std::string& pluginDir, const std::vector<std::string>& pluginPath,
                                         std::chrono::seconds limit, const std::function<void(const ModuleReport&)>& onShown)
{
    std::vector<ioPath> path;
    for (const std::string& folder : pluginPath) {
        path.emplace_back(folder);
    }
    std::vector<ModuleReport> modules;
    modules.reserve(jobs.size());
    for (const Job& job : jobs) {
        // Where a factory looks for it: an extra module first in the plugin path.
        const std::string folder = job.optional ? Core::Details::ModuleFolders{ioPath(pluginDir), path, 0}.FolderOf(0, job.module).string() : pluginDir;
        modules.push_back(InspectIsolated(job, folder, limit));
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
    MarkInLoadOrder(loaded);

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
    // The folder the module is looked for in, an extra module's in the plugin path.
    const std::string folder = GetText(task, "pluginDir");
    Core::PluginLoader::Instance(kInspectorGroup).SetPluginDir(ioPath(folder));
    channel.Send(json::value_from(InspectModule(job, folder, channel)));
}

void MarkDefaults(std::vector<ModuleReport>& modules, const std::vector<Proc::Registration>& filters, const std::vector<Proc::Registration>& algorithms)
{
    for (ModuleReport& module : modules) {
        const std::vector<Proc::Registration>& listed = module.entryPoint == kAlgorithmEntryPoint ? algorithms : filters;
        // Each listed entry stands for one registration: of a name the module
        // registered twice, the first one's entry comes first.
        std::set<std::size_t> used;
        for (Registration& registration : module.registrations) {
            registration.isDefault = false;
            for (std::size_t index = 0; index < listed.size(); ++index) {
                if (!used.contains(index) && IsListedAs(registration, module.module, listed[index])) {
                    used.insert(index);
                    registration.isDefault = listed[index].isDefault;
                    break;
                }
            }
        }
    }
}

} // namespace Tarvex::Inspect
