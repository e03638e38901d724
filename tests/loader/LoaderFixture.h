#pragma once

// A fresh loader per test (its own group), pointed at the fixture modules, in
// synchronous mode, with a recording callback, registrator and log sink.
#include "loader/fixtures/SlowGate.h"
#include "support/LogCapture.h"
#include "support/ModuleFunction.h"
#include "support/RecordingRegistrator.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tarvex::Testing {

inline ioPath FixtureDir()
{
    return ioPath(std::string(LOADER_FIXTURE_DIR));
}

inline ioPath FixtureFile(const std::string& name)
{
    return FixtureDir() / Core::GetPlatformModuleName(ioPath(name));
}

// Lets count loads of the slow fixture (LoaderSlow) through. The module stays
// loaded, so that a release made before a load opened it is not lost.
inline void ReleaseSlowLoads(int count)
{
    std::string error;
    const auto release = reinterpret_cast<void (*)(int)>(ModuleFunction(FixtureFile("LoaderSlow"), SLOW_FIXTURE_RELEASE, &error));
    if (!release) {
        throw std::runtime_error(error);
    }
    release(count);
}

// The default plugin folder as the platform names it: absolute, with the
// system's separators (under Wine CMake's "/dir" is "Z:\dir").
inline std::string NativeDefaultPluginDir()
{
    return std::filesystem::absolute(DEFAULT_PLUGIN_DIR).make_preferred().string();
}

// A loader group no other test, nor an earlier repetition, has used.
inline std::string NewGroupName()
{
    static std::atomic<int> count{0};
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name() + "#" + std::to_string(++count);
}

class LoaderTest : public testing::Test {
protected:
    LoaderTest() : loader(Core::PluginLoader::Instance(NewGroupName()))
    {
        loader.SetPluginDir(FixtureDir());
        loader.SetLoadMode(Core::PluginLoader::LoadMode::Synchronous);
        loader.SetLoadCallback([this](const Core::Details::LoadInfo& info) {
            const std::lock_guard lock(m_callbackMutex);
            m_callbacks.push_back(info);
        });
    }

    std::vector<Core::Details::LoadInfo> Callbacks() const
    {
        const std::lock_guard lock(m_callbackMutex);
        return m_callbacks;
    }

    template <class T = Proc::IFilterFactoryRegistrator>
    void LoadPlugins(const std::vector<std::string>& names, const std::string& entryPoint = "FilterRegistrator")
    {
        loader.LoadPlugins<T>(names, entryPoint, &registrator);
    }

    RecordingRegistrator registrator;
    Core::PluginLoader& loader;
    LogCapture log;

private:
    mutable std::mutex m_callbackMutex;
    std::vector<Core::Details::LoadInfo> m_callbacks;
};

} // namespace Tarvex::Testing
