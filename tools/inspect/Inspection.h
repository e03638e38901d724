#pragma once

// Inspection of plugin modules: which entry points of which modules to load,
// one isolated run per entry point, and the defaults a factory would pick.

#include "Isolation.h"
#include "Recorder.h"
#include "Report.h"

#include "Proc/Filters/FilterFactory/Registration.h"

#include <Tarvex/Core/PluginInfo.h>
#include <Tarvex/Proc/Config.h>

#include <boost/json/fwd.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

// The inspector loads modules through a loader group of its own, so that its
// records never mix with those of the factories' groups.
inline const std::string kInspectorGroup = "inspector";
inline const std::string kFilterEntryPoint = Proc::EntryPointNames::FILTER_REGISTRATOR;
inline const std::string kAlgorithmEntryPoint = Proc::EntryPointNames::ALGORITHM_REGISTRATOR;

// What each factory loads, in order: its plugin list, then the extra modules
// of its loader group.
std::vector<std::string> AlgorithmLoadOrder();
std::vector<std::string> FilterLoadOrder();

struct Job {
    std::string module;
    std::string entryPoint;
    // An extra module, or one outside every list: lacking this entry point
    // while it exports the other, it is skipped, as a factory skips an extra
    // module.
    bool optional = false;
    bool inLoadOrder = false; // a factory loads it: it takes part in the defaults
    bool shown = true;        // reported: named on the command line, or every job when none is
};

// Every entry point that the factories load, in the order a filter factory
// loads them (the algorithm factory's first), then those of named modules that
// no factory loads. With names, only the named modules' jobs are shown.
std::vector<Job> PlanJobs(const std::vector<std::string>& names);

// Names that neither factory loads, neither as listed nor as extra modules.
std::vector<std::string> UnloadedNames(const std::vector<std::string>& names);

// Whether a factory loads the module through the entry point.
bool InLoadOrder(const std::string& module, const std::string& entryPoint);

// Loads the module into recorder through the inspector's group and waits for
// the outcome, also in the asynchronous mode.
Core::Details::PluginState Load(const std::string& module, const std::string& entryPoint, Recorder& recorder);

// Inspects every job in an isolated run of its own, in order, each run
// limited to limit, and returns the reports of the shown jobs that were not
// skipped, passing each to onShown as soon as it is known. A listed module is
// looked for in pluginDir; an extra one, as a factory looks for it, first in
// the folders of pluginPath. The defaults are marked as worked out from the
// jobs in a factory's load order, until MarkDefaults marks the factory's.
std::vector<ModuleReport> InspectModules(const std::vector<Job>& jobs, const std::string& pluginDir, const std::vector<std::string>& pluginPath,
                                         std::chrono::seconds limit, const std::function<void(const ModuleReport&)>& onShown);

// Marks each registration of modules that the real factories list as picked
// by ImplNames::DEFAULT: filters as FilterFactory::GetRegistrations lists
// them, algorithms as AlgorithmFactory::GetRegistrations does.
void MarkDefaults(std::vector<ModuleReport>& modules, const std::vector<Proc::Registration>& filters, const std::vector<Proc::Registration>& algorithms);

// The child's side of one job's run: the task's module report, sent through channel.
void RunModuleTask(const boost::json::object& task, Channel& channel);

} // namespace Tarvex::Inspect
