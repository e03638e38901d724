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
#if defined(__linux__)
#include <sched.h>
#endif

namespace Tarvex::Core::Details {
namespace {

using Clock = std::chrono::steady_clock;

// How long a thread may run one task before the tasks waiting behind it are
// handed to other threads. Loads that return at once run one after the other
// on one thread: the system's loader takes one lock for every module opened,
// and threads that queue for it spend more on its hand-overs than they gain.
constexpr auto kHandOnAfter = std::chrono::milliseconds(1);

// How long tasks must have waited with every thread busy and none taken
// meanwhile before one more thread than the base is started.
constexpr auto kGrowAfter = std::chrono::milliseconds(50);

// A task running, and since when.
struct RunningTask {
    std::function<void()> task;
    Clock::time_point started;
};

struct LoadThreadSet {
    std::mutex mutex;
    std::condition_variable work;  // calls, for the idle threads
    std::condition_variable watch; // tasks came to an empty queue, for the watcher
    std::condition_variable ended; // a task returned, for the exit wait
    std::deque<std::function<void()>> tasks;
    // The tasks running, kept here rather than on their threads' stacks, so
    // that what they hold stays reachable (a leak check of a forked child
    // sees none of the parent's threads).
    std::list<RunningTask> running;
    std::size_t threads = 0;
    std::size_t idle = 0;
    // Idle threads called to take a task, and threads started to, that have
    // not taken one yet.
    std::size_t calls = 0;
    std::size_t starting = 0;
    // The threads on their way to take a task.
    std::size_t Coming() const { return calls + starting; }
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

// Whether a thread will take the next task without being called: one called
// or started for it, or one whose task has run for less than kHandOnAfter
// and which takes the next when it returns. With set.mutex held.
bool Taking(const LoadThreadSet& set, Clock::time_point now)
{
    return set.Coming() > 0
           || std::any_of(set.running.begin(), set.running.end(), [&](const RunningTask& running) { return now - running.started < kHandOnAfter; });
}

// Starts the watcher once (below).
void StartWatcher(LoadThreadSet& set);

// Takes and runs tasks, one after the other, for as long as no other thread
// takes them; then waits until it is called. With set.mutex held by lock.
void Serve(LoadThreadSet& set, std::unique_lock<std::mutex>& lock)
{
    --set.starting;
    for (;;) {
        while (!set.closed && !set.tasks.empty()) {
            StartWatcher(set);
            const auto running = set.running.insert(set.running.end(), RunningTask{std::move(set.tasks.front()), Clock::now()});
            set.tasks.pop_front();
            set.lastTaken = running->started;
            lock.unlock();
            onTask = true;
            running->task();
            // What the task holds goes before it counts as returned.
            running->task = nullptr;
            onTask = false;
            lock.lock();
            set.running.erase(running);
            set.ended.notify_all();
            if (Taking(set, Clock::now())) {
                break;
            }
        }
        ++set.idle;
        set.work.wait(lock, [&] { return !set.closed && set.calls > 0; });
        --set.calls;
        --set.idle;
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

// Starts a thread that takes the next task. With set.mutex held.
void AddThread(LoadThreadSet& set)
{
    StartDetached([&set] {
        std::unique_lock lock(set.mutex);
        Serve(set, lock);
    });
    ++set.threads;
    ++set.starting;
}

// Has a thread take the next task: an idle one called, or one started while
// fewer than the base run. False when there is none. Throws
// std::system_error when a thread cannot be started. With set.mutex held.
bool Call(LoadThreadSet& set)
{
    if (set.idle > set.calls) {
        ++set.calls;
        set.work.notify_one();
        return true;
    }
    if (set.threads < LoadThreadBase()) {
        AddThread(set);
        return true;
    }
    return false;
}

// Hands the waiting tasks on when none was taken for kHandOnAfter: the
// threads there are all held by their tasks, so idle threads are called, and
// threads started up to the base, one for each task waiting. When none is
// left to call, one more thread is started whenever no task was taken for
// kGrowAfter: the threads are all held by loads that take long or never
// return, and the tasks behind them would wait as long.
void Watch(LoadThreadSet& set)
{
    std::unique_lock lock(set.mutex);
    for (;;) {
        if (set.closed || set.tasks.empty()) {
            set.watch.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        Clock::time_point due = set.lastTaken + kHandOnAfter;
        if (now >= due) {
            try {
                while (set.Coming() < set.tasks.size() && Call(set)) {
                }
                if (set.Coming() == 0 && now >= set.lastTaken + kGrowAfter) {
                    AddThread(set);
                }
            } catch (const std::system_error&) {
                // Tried again after kGrowAfter; the threads there go on.
                set.lastTaken = now;
            }
            due = set.Coming() > 0 ? now + kHandOnAfter : set.lastTaken + kGrowAfter;
        }
        set.watch.wait_until(lock, due);
    }
}

// Starts the watcher, once: from a load thread before it runs a task, so
// that the caller queueing the first task waits for one thread start only.
// One that fails is tried again before the next task; until then the set
// does not grow. With set.mutex held.
void StartWatcher(LoadThreadSet& set)
{
    if (set.watching) {
        return;
    }
    try {
        StartDetached([&set] { Watch(set); });
        set.watching = true;
    } catch (const std::system_error&) {
    }
}

// The cores the process may run on: on Linux those of its affinity mask,
// which the system's count of cores ignores.
std::size_t Cores()
{
#if defined(__linux__)
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<std::size_t>(CPU_COUNT(&cores));
    }
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

std::size_t LoadThreadBase()
{
    // About one per core, and a few at least: loads also wait (for files, for
    // a lock, or sleep in an entry point), which a small machine overlaps.
    static const std::size_t base = std::max<std::size_t>(4, Cores());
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
    // A task that no thread would take next has one called or started for
    // it; when none is left, the watcher grows the set.
    if (!Taking(set, Clock::now())) {
        try {
            Call(set);
        } catch (const std::system_error&) {
            if (set.threads == 0) {
                throw;
            }
        }
    }
    if (set.tasks.empty()) {
        set.lastTaken = Clock::now();
        set.watch.notify_one();
    }
    set.tasks.push_back(std::move(task));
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
