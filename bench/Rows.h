// The groups of rows of the bench table, each measured in its own file.
#pragma once

#include "Harness.h"

#include <string>
#include <vector>

namespace Tarvex::Bench {

// Creation figures in rows; the allocation and peer figures, measured with
// the same factory, in later (they come last in the table).
void AddCreationRows(std::vector<Row>& rows, std::vector<Row>& later);

// Failed lookups: cost, first failure in a process, memory.
void AddFailureRows(std::vector<Row>& rows);

// Call stacks of raises through modules not seen before, and while modules unload.
void AddCallStackRows(std::vector<Row>& rows);

// Factory creation: synchronous against dlopen, asynchronous against synchronous.
void AddLoadRows(std::vector<Row>& rows);

// The child runs of the failure figures; prints their numbers.
void RunFailureChild(const std::string& mode);

// The child runs of the call-stack figures; false when the mode is none of theirs.
bool RunCallStackChild(const std::string& mode);

// The child runs of the load figures ("load-..."); prints their numbers.
void RunLoadChild(const std::string& mode);

#if defined(TARVEX_BENCH_GSTREAMER)
// Nanoseconds per gst_element_factory_make("identity") and unref.
double GStreamerIdentityNsPerCall(int count);
#endif

} // namespace Tarvex::Bench
