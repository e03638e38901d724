#pragma once

// The wait at process exit for the asynchronous loads still running.

namespace Tarvex::Core::Details {

// Registers the exit wait (again) with atexit. Called once the first load
// task is queued and after every module opened: exit handlers run in the
// reverse order of their registration, so the wait comes before the
// destructors of the statics of every module opened so far. The wait runs
// once per exit, whichever registration comes first. None on Windows.
void HoldExitForLoads();

} // namespace Tarvex::Core::Details
