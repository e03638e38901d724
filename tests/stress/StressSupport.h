#pragma once

// What the stress tests share: the loaders pointed at a stress fixture
// folder, the bounds of every stress test and the report of the operations
// it performed.
#include "stress/fixtures/StressPlugins.h"
#include "support/Host.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace Tarvex::Testing::Stress {

inline constexpr int kThreads = 16;
// A stress test starts no new work after kBudget; the watchdog ends one that
// still runs after kLimit.
inline constexpr auto kBudget = std::chrono::seconds(2);
inline constexpr auto kLimit = std::chrono::seconds(60);

// Points both loaders at one folder of fixtures/CMakeLists.txt.
inline void UsePlugins(const std::string& folder, PluginLoader::LoadMode mode)
{
    UsePluginFolder(std::string(STRESS_FIXTURE_DIR) + "/" + folder, mode);
}

// Waits for every load of the factories' plugin lists to finish.
inline void CollectLoads()
{
    for (const std::string& name : FilterFactory::GetPluginList()) {
        CoreLoader().GetPluginState(name);
    }
    EmptyGroupLoader().GetPluginState("FiltersCodec");
}

// Runs body on count threads at once and waits for all of them.
template <class Body>
void RunOnThreads(int count, const Body& body)
{
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < count; ++thread) {
        threads.emplace_back(body);
    }
}

// True once kBudget has passed since construction.
class Budget {
public:
    bool Spent() const { return std::chrono::steady_clock::now() - m_start >= kBudget; }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Prints how many operations of a kind the running test performed, and
// records it in the test's XML report.
inline void ReportOperations(const std::string& kind, long long count)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    testing::Test::RecordProperty(kind, std::to_string(count));
    std::cout << "[ STRESS   ] " << test->test_suite_name() << "." << test->name() << ": " << count << " " << kind << std::endl;
}

} // namespace Tarvex::Testing::Stress
