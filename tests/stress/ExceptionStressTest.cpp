// Exceptions raised on 16 threads at the same moment: each carries its own
// description and the stack of the thread that raised it, and no other's.
#include "StressSupport.h"

#include "support/Rendezvous.h"

#include <boost/config.hpp>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace Tarvex::Testing::Stress {
namespace {

constexpr int kMaxRounds = 500;

// Decides, once per round before the threads go on, whether they stop: all
// threads run the same rounds. Runs under the rendezvous's lock.
struct RoundEnd {
    const Budget& budget;
    int& rounds;
    std::atomic<bool>& stop;
    void operator()() noexcept { stop = ++rounds > kMaxRounds || budget.Spent(); }
};

struct Shared {
    IFilterFactory& factory;
    const StreamVideoPtr& video;
    Rendezvous& sync;
    const std::atomic<bool>& stop;
    std::atomic<long long>& raises;
    std::atomic<int>& failures;
};

std::string FunctionOfThread(int thread)
{
    return "RequestOnThread<" + std::to_string(thread) + ">";
}

void Check(const AlgorithmException& error, int thread, Shared& shared)
{
    std::string problem;
    const std::string description = DescriptionOf(error);
    const std::string* stack = boost::get_error_info<ErrorCallStack>(error);
    if (description.find("missing." + std::to_string(thread) + " ") == std::string::npos) {
        problem = "the description is not this thread's: " + description;
    } else if (!stack || stack->find(FunctionOfThread(thread)) == std::string::npos) {
        problem = "the stack lacks " + FunctionOfThread(thread) + ":\n" + (stack ? *stack : "<no stack>");
    } else {
        for (int other = 0; other < kThreads; ++other) {
            if (other != thread && stack->find(FunctionOfThread(other)) != std::string::npos) {
                problem = "the stack of thread " + std::to_string(thread) + " holds " + FunctionOfThread(other) + ":\n" + *stack;
            }
        }
    }
    if (!problem.empty() && ++shared.failures <= 5) {
        ADD_FAILURE() << problem;
    }
}

// The bottom frame of thread Thread, a function of its own.
template <int Thread>
BOOST_NOINLINE void RequestOnThread(Shared& shared)
{
    for (;;) {
        shared.sync.ArriveAndWait();
        if (shared.stop) {
            return;
        }
        try {
            shared.factory.CreateFilterFrameRate(shared.video, "missing." + std::to_string(Thread));
            ++shared.failures;
            ADD_FAILURE() << "nothing was raised";
        } catch (const AlgorithmException& error) {
            Check(error, Thread, shared);
        }
        ++shared.raises;
    }
}

template <int... Thread>
std::vector<std::thread> StartThreads(Shared& shared, std::integer_sequence<int, Thread...>)
{
    std::vector<std::thread> threads;
    (threads.emplace_back(&RequestOnThread<Thread>, std::ref(shared)), ...);
    return threads;
}

TEST(ExceptionStressTest, ExceptionsRaisedOn16ThreadsAtOnceCarryTheirOwnThreadsStack)
{
    const Watchdog watchdog(kLimit, "exceptions raised on 16 threads");
    // No modules: every creation misses.
    UsePlugins("none", PluginLoader::LoadMode::Synchronous);
    const Host host;
    const FilterFactoryPtr factory = host.Create();

    const Budget budget;
    int rounds = 0;
    std::atomic<bool> stop{false};
    Rendezvous sync(kThreads, RoundEnd{budget, rounds, stop});
    std::atomic<long long> raises{0};
    std::atomic<int> failures{0};
    Shared shared{*factory, host.video, sync, stop, raises, failures};
    for (std::thread& thread : StartThreads(shared, std::make_integer_sequence<int, kThreads>())) {
        thread.join();
    }

    EXPECT_EQ(failures, 0);
    ReportOperations("raises", raises);
}

} // namespace
} // namespace Tarvex::Testing::Stress
