#pragma once

// LoadPlugin called on one fixture module, with a recording callback,
// registrator and log sink, and how an ERROR line shows a diagnostic text.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace Tarvex::Testing {

// A diagnostic text as the ERROR line shows it: unchanged without line
// breaks, else in quotes with its line breaks, quotes and backslashes
// escaped, so that it stays one line.
inline std::string AsLogged(const std::string& text)
{
    if (text.find('\n') == std::string::npos) {
        return text;
    }
    std::string logged = "\"";
    for (const char c : text) {
        logged += c == '\n' ? "\\n" : c == '"' ? "\\\"" : c == '\\' ? "\\\\" : std::string(1, c);
    }
    return logged + '"';
}

// One load through LoadPlugin itself, so that the returned PluginInfo is seen.
class LoadPluginTest : public testing::Test {
protected:
    template <class T = Proc::IFilterFactoryRegistrator>
    Core::Details::PluginInfo Load(const std::string& name, const std::string& entryPoint = "FilterRegistrator", const ioPath& dir = FixtureDir())
    {
        return Core::Details::LoadPlugin<T>(name, entryPoint, dir, callback, &registrator);
    }

    template <class T>
    void ExpectNormalLoad(const Core::Details::PluginInfo& info)
    {
        EXPECT_EQ(info.state, Core::Details::PluginState::Loaded);
        EXPECT_EQ(info.errorDescription, "");
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "LoaderGood loading succeed, resources registration started.");
        EXPECT_EQ(lines[1].text, "LoaderGood: resources registration done.");
        for (const LogLine& line : lines) {
            EXPECT_EQ(line.severity, google::GLOG_INFO);
            EXPECT_THAT(line.file, testing::EndsWith("Core/PluginLoader/PluginLoaderImpl.h"));
        }
        ASSERT_EQ(callbacks.size(), 1u);
        EXPECT_EQ(callbacks[0].registratorType, typeid(T).name());
        EXPECT_EQ(callbacks[0].pluginName, "LoaderGood");
        EXPECT_GT(callbacks[0].loadDuration.count(), 0);
        EXPECT_GT(callbacks[0].registrationDuration.count(), 0);
    }

    RecordingRegistrator registrator;
    std::vector<Core::Details::LoadInfo> callbacks;
    std::function<void(const Core::Details::LoadInfo&)> callback = [this](const Core::Details::LoadInfo& info) { callbacks.push_back(info); };
    LogCapture log;
};

} // namespace Tarvex::Testing
