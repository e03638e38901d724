#pragma once

// The inspection of one module's entry point, and the jobs the inspector runs.

#include "Isolation.h"
#include "Recorder.h"
#include "Report.h"

#include <Tarvex/Core/PluginInfo.h>

#include <string>
#include <vector>

namespace Tarvex::Inspect {

// The inspector loads modules through a loader group of its own, so that its
// records never mix with those of the factories' groups.
inline const std::string INSPECTOR_GROUP = "inspector";
inline const std::string FILTER_ENTRY_POINT = "FilterRegistrator";
inline const std::string ALGORITHM_ENTRY_POINT = "AlgorithmRegistrator";

struct Job {
    std::string module;
    std::string entryPoint;
};

// The entry points to inspect, in the order a filter factory loads them: the
// algorithm factory's list, then the filter factory's. Named modules get
// "FilterRegistrator", and "AlgorithmRegistrator" too when the algorithm
// factory loads them.
std::vector<Job> PlanJobs(const std::vector<std::string>& names);

// Whether a factory loads the job's module through the job's entry point.
bool InFactoryList(const Job& job);

// Loads the job's module into recorder through the inspector's group and
// waits for the outcome, also in the asynchronous mode.
Core::Details::PluginState Load(const Job& job, Recorder& recorder);

// Inspects every job in an isolated run of its own, then marks what
// ImplNames::DEFAULT picks when the modules load in the jobs' order.
std::vector<ModuleReport> InspectModules(const std::vector<Job>& jobs);

} // namespace Tarvex::Inspect
