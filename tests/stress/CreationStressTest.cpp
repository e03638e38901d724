// Creations, typed and by class id, on 16 threads while factories load their
// modules asynchronously: a lookup made after a module's registrations were
// complete finds every one of them, and any lookup that finds an
// implementation gets the creator registered under that name.
#include "StressSupport.h"

#include "support/Rendezvous.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace Tarvex::Testing::Stress {
namespace {

using Core::Details::LoadInfo;
using Core::Details::PluginState;

constexpr int kMaxRounds = 100;
constexpr int kModules = 4;

// One factory and how far its modules' loads have come.
struct Round {
    FilterFactoryPtr factory;
    // Set by the load callback, which runs after the module's entry point returned.
    std::array<std::atomic<bool>, kModules> completed{};
    // Set once the test has collected every load of the round.
    std::atomic<bool> collected{false};
};

class CreationStressTest : public testing::Test {
protected:
    // One creation; mustFind when the module had completed its registrations
    // before the creation started.
    void Create(const Round& round, int module, int index, bool typed, bool mustFind)
    {
        const std::string name = ImplName(m_modules[module], index);
        try {
            const std::uint32_t reported = typed ? round.factory->CreateFilterResize(m_host.video, name)->GetVideoFormat().width
                                                 : round.factory->CreateFilterAudioEx(m_host.audio, AudioSettings(), name)->GetAudioFormat().sampleRate;
            if (reported != static_cast<std::uint32_t>(index)) {
                Fail(name + " was made by the creator of index " + std::to_string(reported));
            }
            ++m_found;
        } catch (const AlgorithmException& error) {
            if (mustFind) {
                Fail(name + (typed ? " (typed)" : " (class id)") + " had completed its registration before the lookup, which missed it: " +
                     DescriptionOf(error));
            }
        }
        ++m_creations;
    }

    void Fail(const std::string& what)
    {
        // The first few are enough to see the fault.
        if (++m_failures <= 5) {
            ADD_FAILURE() << what;
        }
    }

    const std::vector<std::string> m_modules = FilterFactory::GetPluginList();
    const Host m_host{};
    std::atomic<long long> m_creations{0};
    std::atomic<long long> m_found{0};
    std::atomic<int> m_failures{0};
};

TEST_F(CreationStressTest, CreationsOn16ThreadsSeeEveryCompletedRegistration)
{
    const Watchdog watchdog(kLimit, "creations on 16 threads while factories load");
    UsePlugins("registering", PluginLoader::LoadMode::Asynchronous);
    ASSERT_EQ(m_modules.size(), static_cast<std::size_t>(kModules));

    std::atomic<Round*> current{nullptr};
    CoreLoader().SetLoadCallback([&](const LoadInfo& info) {
        const auto module = std::find(m_modules.begin(), m_modules.end(), info.pluginName) - m_modules.begin();
        current.load()->completed.at(static_cast<std::size_t>(module)) = true;
    });

    // The test's thread and the clients meet at the start and at the end of every round.
    Rendezvous sync(kThreads + 1);
    std::atomic<bool> finished{false};
    const auto client = [&](unsigned seed) {
        std::minstd_rand random(seed);
        for (;;) {
            sync.ArriveAndWait();
            if (finished) {
                return;
            }
            const Round& round = *current.load();
            bool allCompleted = false;
            while (!allCompleted && !round.collected) {
                allCompleted = std::all_of(round.completed.begin(), round.completed.end(), [](const auto& done) { return done.load(); });
                const int module = static_cast<int>(random() % kModules);
                const bool completed = round.completed[static_cast<std::size_t>(module)];
                Create(round, module, static_cast<int>(random() % kImplementations), random() % 2 == 0, completed);
            }
            // Every registration of a completed module, once each.
            for (int module = 0; module < kModules; ++module) {
                if (!round.completed[static_cast<std::size_t>(module)]) {
                    continue;
                }
                for (int index = 0; index < kImplementations; ++index) {
                    Create(round, module, index, true, true);
                    Create(round, module, index, false, true);
                }
            }
            sync.ArriveAndWait();
        }
    };
    std::vector<std::thread> clients;
    for (int thread = 0; thread < kThreads; ++thread) {
        clients.emplace_back(client, static_cast<unsigned>(thread + 1));
    }

    const Budget budget;
    int rounds = 0;
    while (rounds < kMaxRounds && !budget.Spent()) {
        Round round;
        // Before the loads start: their callbacks mark this round.
        current = &round;
        round.factory = m_host.Create();
        sync.ArriveAndWait();
        for (const std::string& name : m_modules) {
            EXPECT_EQ(CoreLoader().GetPluginState(name), PluginState::Loaded) << name;
        }
        round.collected = true;
        sync.ArriveAndWait();
        ++rounds;
    }
    finished = true;
    sync.ArriveAndWait();
    for (std::thread& thread : clients) {
        thread.join();
    }
    CollectLoads();
    CoreLoader().SetLoadCallback({});

    EXPECT_EQ(m_failures, 0);
    ReportOperations("factories", rounds);
    ReportOperations("creations", m_creations);
    ReportOperations("creations that found their implementation", m_found);
}

} // namespace
} // namespace Tarvex::Testing::Stress
