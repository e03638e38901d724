// Inspection of modules: each entry point loaded through the inspector's own
// loader group, with what it registered.
#include "Inspection.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"
#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>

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

std::string Outcome(PluginState state)
{
    switch (state) {
    case PluginState::Loaded:
        return "Loaded";
    case PluginState::LoadFailed:
        return "LoadFailed";
    case PluginState::RegistrationFailed:
        return "RegistrationFailed";
    case PluginState::Pending:
        break;
    }
    // Still Pending once the load was waited for: the loader never started
    // it, because the module is disabled.
    return "Disabled";
}

// Runs in the child process.
ModuleReport InspectModule(const Job& job, Channel& channel)
{
    Core::PluginLoader& loader = Core::PluginLoader::Instance(INSPECTOR_GROUP);
    std::mutex mutex;
    std::optional<LoadInfo> loadInfo;
    loader.SetLoadCallback([&](const LoadInfo& info) {
        const std::lock_guard lock(mutex);
        loadInfo = info;
    });

    Recorder recorder;
    channel.Phase("loading " + job.module + " through " + job.entryPoint);
    const PluginState state = Load(job, recorder);
    loader.SetLoadCallback({});

    ModuleReport report{.module = job.module, .entryPoint = job.entryPoint, .outcome = Outcome(state), .registrations = recorder.Registrations()};
    if (state == PluginState::LoadFailed || state == PluginState::RegistrationFailed) {
        report.error = loader.GetErrorDescription(job.module);
    }
    const std::lock_guard lock(mutex);
    if (loadInfo) {
        report.loadTimeNs = loadInfo->loadDuration.count();
        report.registrationTimeNs = loadInfo->registrationDuration.count();
    }
    return report;
}

ModuleReport InspectIsolated(const Job& job)
{
    const IsolatedRun run = RunIsolated([&](Channel& channel) { channel.Send(json::value_from(InspectModule(job, channel))); });
    if (run.failure.empty() && run.messages.size() == 1) {
        return json::value_to<ModuleReport>(run.messages.front());
    }
    const bool crashed = run.failure.starts_with("crashed");
    return {.module = job.module, .entryPoint = job.entryPoint, .outcome = crashed ? "Crashed" : "Error", .error = run.failure};
}

// Typed kinds and class ids: the first registration in load order wins. The
// algorithm factory keeps a single creator: the last registration wins.
void MarkDefaults(std::vector<ModuleReport>& modules)
{
    std::set<std::tuple<std::string, std::string, std::string>> taken;
    Registration* lastAlgorithm = nullptr;
    for (ModuleReport& module : modules) {
        for (Registration& registration : module.registrations) {
            if (registration.registry == "algorithm") {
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

std::vector<Job> PlanJobs(const std::vector<std::string>& names)
{
    const std::vector<std::string> algorithmModules = Proc::AlgorithmFactory::GetPluginList();
    std::vector<Job> jobs;
    if (names.empty()) {
        for (const std::string& name : algorithmModules) {
            jobs.push_back({name, ALGORITHM_ENTRY_POINT});
        }
        for (const std::string& name : Proc::FilterFactory::GetPluginList()) {
            jobs.push_back({name, FILTER_ENTRY_POINT});
        }
        return jobs;
    }
    for (const std::string& name : names) {
        if (Contains(algorithmModules, name)) {
            jobs.push_back({name, ALGORITHM_ENTRY_POINT});
        }
        jobs.push_back({name, FILTER_ENTRY_POINT});
    }
    return jobs;
}

bool InFactoryList(const Job& job)
{
    return job.entryPoint == ALGORITHM_ENTRY_POINT ? Contains(Proc::AlgorithmFactory::GetPluginList(), job.module)
                                                   : Contains(Proc::FilterFactory::GetPluginList(), job.module);
}

PluginState Load(const Job& job, Recorder& recorder)
{
    Core::PluginLoader& loader = Core::PluginLoader::Instance(INSPECTOR_GROUP);
    if (job.entryPoint == ALGORITHM_ENTRY_POINT) {
        loader.LoadPlugins<Proc::IAlgorithmFactoryRegistrator>({job.module}, job.entryPoint, &recorder);
    } else {
        loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({job.module}, job.entryPoint, &recorder);
    }
    // Waits for an asynchronous load, which registers into recorder until then.
    return loader.GetPluginState(job.module);
}

std::vector<ModuleReport> InspectModules(const std::vector<Job>& jobs)
{
    std::vector<ModuleReport> modules;
    for (const Job& job : jobs) {
        modules.push_back(InspectIsolated(job));
    }
    MarkDefaults(modules);
    return modules;
}

} // namespace Tarvex::Inspect
