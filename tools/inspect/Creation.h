#pragma once

// Which default creations the inspector tries, and how it runs them.

#include "Isolation.h"
#include "Report.h"

#include <vector>

namespace Tarvex::Inspect {

// The default creations to try: every kind and class id that the inspected
// modules of the factories' plugin lists registered, in order of appearance,
// and the audio-volume filter when its class id is among them.
std::vector<CreationReport> PlanCreations(const std::vector<ModuleReport>& modules);

// Builds a real filter factory with FilterFactory::Create and tries every
// planned creation with ImplNames::DEFAULT, in an isolated run: a crash keeps
// the results before it and is reported against the creation it happened in.
std::vector<CreationReport> RunCreations(const std::vector<CreationReport>& plan);

} // namespace Tarvex::Inspect
