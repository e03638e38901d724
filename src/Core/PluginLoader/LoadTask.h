#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h needs it.
// The tasks of an asynchronous batch: one per module, each with the promise
// of its outcome, run on the process's load threads.

#include <Tarvex/Text/Escaped.h>
#include "Core/PluginLoader/InfoLogged.h"

#include <Tarvex/Core/LoadThreads.h>
#include <Tarvex/Core/PluginInfo.h>
#include <Tarvex/RefCount.h>

#include <boost/intrusive_ptr.hpp>

#include <glog/logging.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Core::Details {

// One load of an asynchronous batch: the module's name, the promise of its
// outcome, and how far it got.
struct LoadTask {
    enum class Stage { Waiting, Running, Settled };

    std::string name;
    std::promise<PluginInfo> outcome;
    std::atomic<Stage> stage{Stage::Waiting};
};

// The outcome of a load that could not start: LoadFailed, with why, logged
// as a load that failed logs it.
inline PluginInfo StartFailure(const std::string& name, const std::exception& error)
{
    std::string text = std::string("could not start a loading task: ") + error.what();
    TARVEX_LOG_INFO << "ErrorDescription: " << Utils::Escaped(text);
    TARVEX_LOG_INFO << Utils::Escaped(name) << " loading failed ";
    LOG(ERROR) << Utils::Escaped(text);
    return PluginInfo{PluginState::LoadFailed, std::move(text)};
}

// The loads of one asynchronous batch. The last load to return drops
// keepAlive, before its outcome is handed over. Outcomes are handed over
// under handOverMutex, the loader's mutex, which a collector takes once the
// outcome is ready and before it drops its future.
class AsyncBatch {
public:
    AsyncBatch(std::size_t count, boost::intrusive_ptr<const IRefCountable> keepAlive, std::mutex& handOverMutex)
        : tasks(count), m_keepAlive(std::move(keepAlive)), m_running(count), m_handOverMutex(handOverMutex)
    {
    }

    // Runs load(name, position) for the load at position and hands its
    // outcome, or the exception of its callback, to the future. Does nothing
    // for a load already given up as not started.
    template <class Load>
    void Run(std::size_t position, const Load& load)
    {
        LoadTask& task = tasks[position];
        LoadTask::Stage waiting = LoadTask::Stage::Waiting;
        if (!task.stage.compare_exchange_strong(waiting, LoadTask::Stage::Running)) {
            return;
        }
        PluginInfo outcome;
        std::exception_ptr failure;
        try {
            outcome = load(task.name, position);
        } catch (...) {
            failure = std::current_exception();
        }
        task.stage = LoadTask::Stage::Settled;
        Done();
        // The promise and the exception go before the mutex is released, so
        // that the collector's future holds the last reference to the
        // outcome, and an exception of the callback is freed where it was
        // collected.
        const std::lock_guard handing(m_handOverMutex);
        std::promise<PluginInfo> handOver = std::move(task.outcome);
        if (failure) {
            handOver.set_exception(std::move(failure));
        } else {
            handOver.set_value(std::move(outcome));
        }
    }

    // Gives up the load at position, whose start was reported as failed. A
    // thread may have started nonetheless: a load that is running already
    // hands over its own outcome, and one that is not will never run.
    void Fail(std::size_t position, const std::exception& error)
    {
        LoadTask& task = tasks[position];
        LoadTask::Stage waiting = LoadTask::Stage::Waiting;
        if (!task.stage.compare_exchange_strong(waiting, LoadTask::Stage::Settled)) {
            return;
        }
        Done();
        PluginInfo outcome = StartFailure(task.name, error);
        const std::lock_guard handing(m_handOverMutex);
        std::promise<PluginInfo>(std::move(task.outcome)).set_value(std::move(outcome));
    }

    std::vector<LoadTask> tasks;

private:
    void Done()
    {
        if (--m_running == 0) {
            m_keepAlive.reset();
        }
    }

    boost::intrusive_ptr<const IRefCountable> m_keepAlive;
    std::atomic<std::size_t> m_running;
    std::mutex& m_handOverMutex;
};

// Starts each load of batch as a task of its own (start), which runs
// load(name, position); a load that cannot be started is LoadFailed, and the
// others go on. Each task holds the batch and load until its load is done.
template <class Load, class StartTask>
void StartEach(const std::shared_ptr<AsyncBatch>& batch, const std::shared_ptr<const Load>& load, const StartTask& start)
{
    for (std::size_t position = 0; position < batch->tasks.size(); ++position) {
        try {
            start([batch, load, position] { batch->Run(position, *load); });
        } catch (const std::exception& error) {
            batch->Fail(position, error);
        }
    }
}

// Starts a task on one of the process's load threads.
struct StartOnLoadThread {
    template <class Task>
    void operator()(Task&& task) const
    {
        RunOnLoadThread(std::function<void()>(std::forward<Task>(task)));
    }
};

} // namespace Tarvex::Core::Details
