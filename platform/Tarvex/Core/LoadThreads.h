#pragma once

// The threads that run the process's asynchronous load tasks: one set for
// every loader and factory of the process.

#include <Tarvex/PlatformExport.h>

#include <chrono>
#include <cstddef>
#include <functional>

namespace Tarvex::Core::Details {

// Runs task on one of the load threads, in the order the tasks came. Tasks
// that return at once run one after the other on one thread; when the
// threads there have run their tasks for a while, the tasks waiting are
// handed to other threads, up to about as many as cores; when every one of
// those has run the same task for longer still and more wait, one more is
// started, so that loads that never return hold one thread each and the
// others still run. The threads are never joined. Throws when there is no
// thread yet and none can be started (std::system_error), the task then
// dropped. Any thread.
TARVEX_PLATFORM_EXPORT void RunOnLoadThread(std::function<void()> task);

// How many load threads the process has started; a forked child starts
// from none.
TARVEX_PLATFORM_EXPORT std::size_t LoadThreadCount();

// The number of threads the set keeps before it grows.
TARVEX_PLATFORM_EXPORT std::size_t LoadThreadBase();

// At exit: waits until deadline for every task waiting or running but the
// calling thread's own (a task that calls exit), and starts no task after.
void FinishLoadTasks(std::chrono::steady_clock::time_point deadline);

} // namespace Tarvex::Core::Details
