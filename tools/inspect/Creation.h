#pragma once

// The real factories in a child process: what they hold (GetRegistrations),
// and the creations of --create through them.

#include "Isolation.h"
#include "Report.h"

#include "Proc/Filters/FilterFactory/Registration.h"

#include <boost/json/fwd.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Inspect {

// The default creations to try: every kind and class id that the inspected
// modules registered through a factory that loads them, in order of appearance,
// and the audio-volume filter when its class id is among them.
std::vector<CreationReport> PlanCreations(const std::vector<ModuleReport>& modules);

// The creations of --create KIND=NAME: KIND a typed kind as the report names
// it, AudioVolume, or a class id that a module registered (whose media kind
// the registration tells).
std::vector<CreationReport> PlanNamedCreations(const std::vector<std::pair<std::string, std::string>>& named, const std::vector<ModuleReport>& modules);

// What the real factories hold once their loads are done.
struct FactoryRegistrations {
    std::vector<Proc::Registration> filters;    // FilterFactory::GetRegistrations
    std::vector<Proc::Registration> algorithms; // AlgorithmFactory::GetRegistrations
};

struct FactoryRun {
    std::optional<FactoryRegistrations> registrations; // none when the run ended before it had them
    std::vector<CreationReport> creations;             // FilterFactory::Create's, then the plan's, when there is a plan
    std::string failure;                                // how the run failed, if it did
};

// Builds the real factories with FilterFactory::Create and
// AlgorithmFactory::Create, lists what they hold and tries every planned
// creation, in an isolated run whose phases (the factories' creation, each
// creation) may each last limit: a crash or a timeout keeps the results before
// it and is reported against the creation it happened in. Without create only
// the registrations are asked for.
FactoryRun RunFactory(bool create, const std::vector<CreationReport>& plan, std::chrono::seconds limit);

// The child's side of RunFactory: the registrations sent through channel, then
// with create one result for the factory and one per planned creation.
void RunFactoryTask(const boost::json::object& task, Channel& channel);

} // namespace Tarvex::Inspect
