#pragma once

// The default creations of --create: what to create, and a real filter
// factory creating it in a child process.

#include "Isolation.h"
#include "Report.h"

#include <boost/json/fwd.hpp>

#include <chrono>
#include <vector>

namespace Tarvex::Inspect {

// The default creations to try: every kind and class id that the inspected
// modules registered through a factory that loads them, in order of appearance,
// and the audio-volume filter when its class id is among them.
std::vector<CreationReport> PlanCreations(const std::vector<ModuleReport>& modules);

// Builds a real filter factory with FilterFactory::Create and tries every
// planned creation with ImplNames::DEFAULT, in an isolated run whose phases
// (the factory's creation, each default creation) may each last limit: a
// crash or a timeout keeps the results before it and is reported against the
// creation it happened in.
std::vector<CreationReport> RunCreations(const std::vector<CreationReport>& plan, std::chrono::seconds limit);

// The child's side of RunCreations: one result sent through channel for the
// factory, then one per planned creation.
void RunCreationTask(const boost::json::object& task, Channel& channel);

} // namespace Tarvex::Inspect
