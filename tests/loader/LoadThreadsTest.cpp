// The load threads: every task runs once on a few threads, however many
// tasks come, and tasks that do not return hold one thread each while the
// tasks behind them still run.
#include <Tarvex/Core/LoadThreads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using Core::Details::LoadThreadBase;
using Core::Details::LoadThreadCount;
using Core::Details::RunOnLoadThread;

constexpr auto kWaitLimit = std::chrono::seconds(60);

// Counts what has happened and waits for a count; shared with the tasks, so
// that a task still running after a failed test finds it.
class Events {
public:
    void Add()
    {
        const std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kWaitLimit, [&] { return m_count >= count; });
    }
    std::size_t Count()
    {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_count = 0;
};

TEST(LoadThreadsTest, EveryTaskRunsExactlyOnceOnFewThreadsWhenTasksReturnAtOnce)
{
    constexpr std::size_t kTasks = 4000;
    const std::size_t before = std::max(LoadThreadCount(), LoadThreadBase());
    const auto runs = std::make_shared<std::vector<std::atomic<int>>>(kTasks);
    const auto finished = std::make_shared<Events>();
    for (std::size_t task = 0; task < kTasks; ++task) {
        RunOnLoadThread([runs, finished, task] {
            ++(*runs)[task];
            finished->Add();
        });
    }
    ASSERT_TRUE(finished->WaitFor(kTasks)) << finished->Count() << " of " << kTasks << " tasks ran";
    for (std::size_t task = 0; task < kTasks; ++task) {
        EXPECT_EQ((*runs)[task], 1) << "task " << task;
    }
    // A thread per task would be thousands; the set grows by one only when
    // every thread has been held up for a while, which a slow machine does
    // now and then.
    EXPECT_LT(LoadThreadCount(), before + kTasks / 20);
}

// Tasks that return at once, queued by a task as a batch's tasks are: one
// thread runs them one after the other, instead of each waking a thread of
// its own to run beside the others (loads that do so queue for the system's
// loader lock and take longer in all).
TEST(LoadThreadsTest, TasksThatReturnAtOnceRunOneAfterTheOtherOnOneThread)
{
    constexpr std::size_t kTasks = 1000;
    struct Order {
        std::mutex mutex;
        std::vector<std::thread::id> threads;
    };
    const auto order = std::make_shared<Order>();
    const auto finished = std::make_shared<Events>();
    RunOnLoadThread([order, finished] {
        for (std::size_t task = 0; task < kTasks; ++task) {
            RunOnLoadThread([order, finished] {
                {
                    const std::lock_guard lock(order->mutex);
                    order->threads.push_back(std::this_thread::get_id());
                }
                finished->Add();
            });
        }
    });
    ASSERT_TRUE(finished->WaitFor(kTasks)) << finished->Count() << " of " << kTasks << " tasks ran";
    const std::lock_guard lock(order->mutex);
    std::size_t changes = 0;
    for (std::size_t task = 1; task < order->threads.size(); ++task) {
        changes += order->threads[task] != order->threads[task - 1] ? 1 : 0;
    }
    // The tasks move to another thread only when the one running them has
    // been held up for a while, which a busy machine does now and then.
    EXPECT_LT(changes, kTasks / 10) << "the tasks changed threads " << changes << " times";
}

// Tasks held until the end of the test, more than the threads there are:
// the quick tasks queued behind them, and those of a later batch, run.
TEST(LoadThreadsTest, TasksThatDoNotReturnLeaveTheTasksBehindThemRunning)
{
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    const auto gate = std::make_shared<Gate>();
    const auto entered = std::make_shared<Events>();
    const auto released = std::make_shared<Events>();
    const auto quick = std::make_shared<Events>();
    // Opens the gate however the test ends, so that no task is held for good.
    const std::shared_ptr<void> opener(nullptr, [gate](void*) {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->opened.notify_all();
    });
    const std::size_t held = std::max(LoadThreadCount(), LoadThreadBase()) + 2;
    constexpr std::size_t kQuick = 20;
    const auto runQuick = [&] {
        for (std::size_t task = 0; task < kQuick; ++task) {
            RunOnLoadThread([quick] { quick->Add(); });
        }
    };
    for (std::size_t task = 0; task < held; ++task) {
        RunOnLoadThread([gate, entered, released] {
            entered->Add();
            std::unique_lock lock(gate->mutex);
            gate->opened.wait(lock, [&] { return gate->open; });
            lock.unlock();
            released->Add();
        });
    }
    runQuick();
    ASSERT_TRUE(quick->WaitFor(kQuick)) << quick->Count() << " of " << kQuick << " quick tasks of the first batch ran";
    runQuick();
    ASSERT_TRUE(quick->WaitFor(2 * kQuick)) << quick->Count() - kQuick << " of " << kQuick << " quick tasks of the later batch ran";
    EXPECT_TRUE(entered->WaitFor(held)) << entered->Count() << " of " << held << " held tasks started";
    EXPECT_GE(LoadThreadCount(), held);
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->opened.notify_all();
    }
    EXPECT_TRUE(released->WaitFor(held));
}

} // namespace
} // namespace Tarvex::Testing
