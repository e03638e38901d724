#pragma once

// What the stress tests share: the host's collaborators, the loaders pointed
// at a stress fixture folder, the bounds of every stress test and the report
// of the operations it performed.
#include "stress/fixtures/StressPlugins.h"
#include "support/Watchdog.h"

#include "Proc/Filters/Exceptions/Exceptions.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

namespace Tarvex::Testing::Stress {

using namespace Proc;
using Core::PluginLoader;

inline constexpr int THREADS = 16;
// A stress test starts no new work after BUDGET; the watchdog ends one that
// still runs after LIMIT.
inline constexpr auto BUDGET = std::chrono::seconds(2);
inline constexpr auto LIMIT = std::chrono::seconds(60);

inline PluginLoader& CoreLoader()
{
    return PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP);
}

inline PluginLoader& EmptyGroupLoader()
{
    return PluginLoader::Instance(std::string());
}

// Points both loaders at one folder of fixtures/CMakeLists.txt.
inline void UsePlugins(const std::string& folder, PluginLoader::LoadMode mode)
{
    for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
        loader->SetPluginDir(ioPath(std::string(STRESS_FIXTURE_DIR) + "/" + folder));
        loader->SetLoadMode(mode);
    }
}

// Waits for every load of the factories' plugin lists to finish.
inline void CollectLoads()
{
    for (const std::string& name : FilterFactory::GetPluginList()) {
        CoreLoader().GetPluginState(name);
    }
    EmptyGroupLoader().GetPluginState("FiltersCodec");
}

inline std::string DescriptionOf(const boost::exception& error)
{
    const std::string* description = boost::get_error_info<ErrorDescription>(error);
    return description ? *description : "<no description>";
}

class EffectFactory final : public RefCounted<IEffectFactory> {
public:
    std::vector<std::string> GetEffectNames() const override { return {}; }
};

class VideoStream final : public RefCounted<IStreamVideo> {
public:
    VideoFormat GetVideoFormat() const override { return {}; }
};

class AudioStream final : public RefCounted<IStreamAudioEx> {
public:
    AudioFormat GetAudioFormat() const override { return {}; }
};

// True once BUDGET has passed since construction.
class Budget {
public:
    bool Spent() const { return std::chrono::steady_clock::now() - m_start >= BUDGET; }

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
