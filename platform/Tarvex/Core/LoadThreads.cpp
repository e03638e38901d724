// The process's load threads: a queue of tasks, threads that take them in
// turn, and a watcher that adds a thread when all of them are held up.
#include <Tarvex/Core/ExitWait.h>
#include <Tarvex/Core/LoadThreads.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace Tarvex::Core::Details {
namespace {

using Clock = std::chrono::steady_clock;

// How long tasks must have waited with every thread busy and none taken
// meanwhile before one more thread is started.
constexpr auto kGrowAfter = std::chrono::milliseconds(50);

struct LoadThreadSet {
    std::mutex mutex;
    std::condition_variable work;  // a task came, for the idle threads
    std::condition_variable watch; // tasks came to an empty queue, for the watcher
    std::condition_variable ended; // a task returned, for the exit wait
    std::deque<std::function<void()>> tasks;
    // The tasks running, kept here rather than on their threads' stacks, so
    // that what they hold stays reachable (a leak check of a forked child
    // sees none of the parent's threads).
    std::list<std::function<void()>> running;
    std::size_t threads = 0;
    std::size_t idle = 0;
    // When a task was last taken, or came to an empty queue.
    Clock::time_point lastTaken;
    bool watching = false;
    bool closed = false;
    // The set of the parent process, in a forked child: kept, not destroyed.
    LoadThreadSet* parents = nullptr;
};

// Never destroyed: its threads wait on it while the process exits. A forked
// child has none of its parent's threads and starts over with a set of its
// own; the parent's is left as it was, its mutex perhaps held at the fork.
LoadThreadSet* threadSet = nullptr;
std::once_flag threadSetMade;

LoadThreadSet& Set()
{
    std::call_once(threadSetMade, [] {
        threadSet = new LoadThreadSet;
#if !defined(_WIN32)
        pthread_atfork(nullptr, nullptr, [] {
            auto* own = new LoadThreadSet;
            own->parents = threadSet;
            threadSet = own;
        });
#endif
    });
    return *threadSet;
}

// Whether the calling thread is a load thread running a task.
thread_local bool onTask = false;

void Serve(LoadThreadSet& set)
{
    std::unique_lock lock(set.mutex);
    for (;;) {
        ++set.idle;
        set.work.wait(lock, [&] { return !set.closed && !set.tasks.empty(); });
        --set.idle;
        const auto task = set.running.insert(set.running.end(), std::move(set.tasks.front()));
        set.tasks.pop_front();
        set.lastTaken = Clock::now();
        lock.unlock();
        onTask = true;
        (*task)();
        // What the task holds goes before it counts as returned.
        *task = nullptr;
        onTask = false;
        lock.lock();
        set.running.erase(task);
        set.ended.notify_all();
    }
}

// Starts a thread running body, which nothing joins. The thread runs body
// only once it has been detached (it waits for the gate, held until then):
// on Windows, winpthreads puts the record of a thread that is detached after
// it returned up for reuse while the ended thread's exit callback still
// writes to it, and a thread started next may then run another's body.
template <class Body>
void StartDetached(Body body)
{
    const auto gate = std::make_shared<std::mutex>();
    std::unique_lock held(*gate);
    std::thread thread([gate, body = std::move(body)] {
        { const std::lock_guard passed(*gate); }
        body();
    });
    thread.detach();
}

// With set.mutex held.
void AddThread(LoadThreadSet& set)
{
    StartDetached([&set] { Serve(set); });
    ++set.threads;
}

// Adds a thread whenever tasks wait, no thread is idle and none was taken
// for kGrowAfter: the threads are all held by loads that take long or never
// return, and the tasks behind them would wait as long.
void Watch(LoadThreadSet& set)
{
    std::unique_lock lock(set.mutex);
    for (;;) {
        if (set.closed || set.tasks.empty()) {
            set.watch.wait(lock);
            continue;
        }
        const Clock::time_point due = set.lastTaken + kGrowAfter;
        if (Clock::now() < due) {
            set.watch.wait_until(lock, due);
            continue;
        }
        if (set.idle == 0) {
            try {
                AddThread(set);
            } catch (const std::system_error&) {
                // Tried again after kGrowAfter; the threads there go on.
            }
        }
        set.lastTaken = Clock::now();
    }
}

} // namespace

std::size_t LoadThreadBase()
{
    // About one per core, and a few at least: loads also wait (for files, for
    // a lock, or sleep in an entry point), which a small machine overlaps.
    static const std::size_t base = std::max<std::size_t>(4, std::thread::hardware_concurrency());
    return base;
}

void RunOnLoadThread(std::function<void()> task)
{
    static const bool exitHeld = [] {
        HoldExitForLoads();
        return true;
    }();
    static_cast<void>(exitHeld);
    LoadThreadSet& set = Set();
    const std::lock_guard lock(set.mutex);
    // A thread more while fewer than the base run and no idle one is left
    // for this task.
    if (set.threads < LoadThreadBase() && set.idle <= set.tasks.size()) {
        try {
            AddThread(set);
        } catch (const std::system_error&) {
            if (set.threads == 0) {
                throw;
            }
        }
    }
    if (!set.watching) {
        try {
            StartDetached([&set] { Watch(set); });
            set.watching = true;
        } catch (const std::system_error&) {
            // Started with a later task: until then the set does not grow.
        }
    }
    if (set.tasks.empty()) {
        set.lastTaken = Clock::now();
        set.watch.notify_one();
    }
    set.tasks.push_back(std::move(task));
    set.work.notify_one();
}

std::size_t LoadThreadCount()
{
    LoadThreadSet& set = Set();
    const std::lock_guard lock(set.mutex);
    return set.threads;
}

void FinishLoadTasks(std::chrono::steady_clock::time_point deadline)
{
    LoadThreadSet& set = Set();
    const std::size_t own = onTask ? 1 : 0;
    std::unique_lock lock(set.mutex);
    set.ended.wait_until(lock, deadline, [&] { return set.tasks.empty() && set.running.size() == own; });
    set.closed = true;
}

} // namespace Tarvex::Core::Details
