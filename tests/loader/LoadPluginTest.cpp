// LoadPlugin on one module: each outcome, its log lines and its description.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <chrono>
#include <stdexcept>
#include <thread>

namespace Tarvex::Testing {
namespace {

using Core::Details::LoadInfo;
using Core::Details::LoadPlugin;
using Core::Details::PluginInfo;
using Core::Details::PluginState;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

bool IsLoaded(const ioPath& file)
{
#if defined(_WIN32)
    return GetModuleHandleW(file.native().c_str()) != nullptr;
#else
    void* handle = dlopen(file.native().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
#endif
}

// A diagnostic text as the ERROR line shows it: unchanged without line
// breaks, else in quotes with its line breaks, quotes and backslashes
// escaped, so that it stays one line.
std::string AsLogged(const std::string& text)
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
    PluginInfo Load(const std::string& name, const std::string& entryPoint = "FilterRegistrator", const ioPath& dir = FixtureDir())
    {
        return LoadPlugin<T>(name, entryPoint, dir, callback, &registrator);
    }

    template <class T>
    void ExpectNormalLoad(const PluginInfo& info)
    {
        EXPECT_EQ(info.state, PluginState::Loaded);
        EXPECT_EQ(info.errorDescription, "");
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "LoaderGood loading succeed, resources registration started.");
        EXPECT_EQ(lines[1].text, "LoaderGood: resources registration done.");
        for (const LogLine& line : lines) {
            EXPECT_EQ(line.severity, google::GLOG_INFO);
            EXPECT_THAT(line.file, EndsWith("Core/PluginLoader/PluginLoaderImpl.h"));
        }
        ASSERT_EQ(callbacks.size(), 1u);
        EXPECT_EQ(callbacks[0].registratorType, typeid(T).name());
        EXPECT_EQ(callbacks[0].pluginName, "LoaderGood");
        EXPECT_GT(callbacks[0].loadDuration.count(), 0);
        EXPECT_GT(callbacks[0].registrationDuration.count(), 0);
    }

    RecordingRegistrator registrator;
    std::vector<LoadInfo> callbacks;
    std::function<void(const LoadInfo&)> callback = [this](const LoadInfo& info) { callbacks.push_back(info); };
    LogCapture log;
};

TEST_F(LoadPluginTest, FilterModuleRegistersThroughFilterRegistrator)
{
    ExpectNormalLoad<Proc::IFilterFactoryRegistrator>(Load<Proc::IFilterFactoryRegistrator>("LoaderGood"));
    EXPECT_THAT(registrator.Registrations(), ElementsAre("FilterResize LoaderGood", "FilterAudioEx fixture.audio/LoaderGood"));
}

TEST_F(LoadPluginTest, AlgorithmModuleRegistersThroughAlgorithmRegistrator)
{
    ExpectNormalLoad<Proc::IAlgorithmFactoryRegistrator>(Load<Proc::IAlgorithmFactoryRegistrator>("LoaderGood", "AlgorithmRegistrator"));
    EXPECT_THAT(registrator.Registrations(), ElementsAre("AudioFormatter LoaderGood"));
}

std::string ParamName(const testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

// Modules built with <Tarvex/Plugin.h>: by tarvex_add_plugin_module, and by a
// CMake of their own that hides every inline function.
class PluginHeaderTest : public LoadPluginTest, public testing::WithParamInterface<const char*> {};

TEST_P(PluginHeaderTest, ModuleDeclaresTheInterfaceVersionItWasBuiltAgainst)
{
    Core::DyLib library;
    ASSERT_TRUE(library.Open(FixtureFile(GetParam())));
    void* version = library.GetProc(PLUGIN_INTERFACE_VERSION_SYMBOL);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uint32_t (*)()>(version)(), PLUGIN_INTERFACE_VERSION);
    library.Detach();
    EXPECT_EQ(Load(GetParam()).state, PluginState::Loaded);
}

INSTANTIATE_TEST_SUITE_P(Builds, PluginHeaderTest, testing::Values("LoaderGood", "LoaderHiddenInlines"), ParamName);

TEST_F(LoadPluginTest, ModuleWithoutAVersionLoadsAsBefore)
{
    EXPECT_EQ(Load("LoaderUnversioned").state, PluginState::Loaded);
    EXPECT_THAT(registrator.Registrations(), ElementsAre("FilterResize LoaderUnversioned"));
}

// Declared by a function of its own, and through <Tarvex/Plugin.h> with every
// inline function hidden.
class OtherVersionTest : public LoadPluginTest, public testing::WithParamInterface<const char*> {};

TEST_P(OtherVersionTest, ModuleOfAnotherInterfaceVersionIsRefusedBeforeItsEntryPointRuns)
{
    const PluginInfo info = Load(GetParam());
    EXPECT_EQ(info.state, PluginState::LoadFailed);
    EXPECT_THAT(info.errorDescription, HasSubstr("built against plugin interface version 999, this loader has version " + std::to_string(PLUGIN_INTERFACE_VERSION)));
    EXPECT_THAT(registrator.Registrations(), IsEmpty());
    EXPECT_TRUE(callbacks.empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, OtherVersionTest, testing::Values("LoaderOtherVersion", "LoaderHiddenInlinesOtherVersion"), ParamName);

// Sleeps in its one registration, so that the entry point takes far longer
// than opening a small module.
class SleepingRegistrator : public RecordingRegistrator {
public:
    static constexpr auto kSleep = std::chrono::milliseconds(250);

    void RegisterAudioFormatter(const std::string& implName, Proc::AudioFormatterCreator creator) override
    {
        std::this_thread::sleep_for(kSleep);
        RecordingRegistrator::RegisterAudioFormatter(implName, creator);
    }
};

TEST_F(LoadPluginTest, RegistrationDurationIsTheEntryPointsAndLoadDurationTheOpenings)
{
    SleepingRegistrator sleeping;
    EXPECT_EQ(LoadPlugin<Proc::IAlgorithmFactoryRegistrator>("LoaderGood", "AlgorithmRegistrator", FixtureDir(), callback, &sleeping).state,
              PluginState::Loaded);
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_GE(callbacks[0].registrationDuration, SleepingRegistrator::kSleep);
    EXPECT_LT(callbacks[0].loadDuration, callbacks[0].registrationDuration);
}

TEST_F(LoadPluginTest, EmptyCallbackIsSkipped)
{
    callback = nullptr;
    EXPECT_EQ(Load("LoaderGood").state, PluginState::Loaded);
    EXPECT_EQ(registrator.Registrations().size(), 2u);
}

TEST_F(LoadPluginTest, CallbackExceptionLeavesAfterRegistrationAndItsLine)
{
    callback = [](const LoadInfo&) { throw std::runtime_error("callback refused"); };
    EXPECT_THROW(Load("LoaderGood"), std::runtime_error);
    EXPECT_EQ(registrator.Registrations().size(), 2u);
    EXPECT_THAT(log.Texts(), ElementsAre("LoaderGood loading succeed, resources registration started.", "LoaderGood: resources registration done."));
}

// Modules that cannot be used: the wrapper's reason goes to the log only.
struct UnusableModule {
    std::string name;
    friend void PrintTo(const UnusableModule& module, std::ostream* out) { *out << module.name; }
};

class UnusableModuleTest : public LoadPluginTest, public testing::WithParamInterface<UnusableModule> {};

TEST_P(UnusableModuleTest, FailsToLoadWithEmptyTextAndNoCallback)
{
    const std::string name = GetParam().name;
    const PluginInfo info = Load(name);
    EXPECT_EQ(info.state, PluginState::LoadFailed);
    EXPECT_EQ(info.errorDescription, "");
    EXPECT_THAT(info.failure, HasSubstr(FixtureFile(name).string()));
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0].text, StartsWith("ErrorDescription: "));
    EXPECT_GT(lines[0].text.size(), std::string("ErrorDescription: ").size());
    // Exactly these pieces: log readers match the line.
    EXPECT_EQ(lines[1].text, name + " loading failed ");
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.severity, google::GLOG_INFO);
    }
    EXPECT_THAT(callbacks, IsEmpty());
    EXPECT_THAT(registrator.Registrations(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableModuleTest, testing::Values(UnusableModule{"LoaderMissing"}, UnusableModule{"LoaderNotLibrary"},
                                                                      UnusableModule{"LoaderNoEntry"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LoadPluginTest, LibraryWithoutEntryPointStaysLoaded)
{
    ASSERT_EQ(Load("LoaderNoEntry").state, PluginState::LoadFailed);
    EXPECT_TRUE(IsLoaded(FixtureFile("LoaderNoEntry")));
}

TEST_F(LoadPluginTest, EmptyPluginDirMeansDefaultFolder)
{
    EXPECT_EQ(Load("LoaderGood", "FilterRegistrator", ioPath()).state, PluginState::LoadFailed);
    const std::string tried = (ioPath(NativeDefaultPluginDir()) / Core::GetPlatformModuleName(ioPath(std::string("LoaderGood")))).string();
    EXPECT_THAT(log.Texts().at(0), HasSubstr(tried));
}

// Entry points that register one creator and then throw.
struct ThrowingModule {
    std::string name;
    std::vector<std::string> diagnostics; // expected pieces of the diagnostic text
    friend void PrintTo(const ThrowingModule& module, std::ostream* out) { *out << module.name; }
};

class ThrowingModuleTest : public LoadPluginTest, public testing::WithParamInterface<ThrowingModule> {};

TEST_P(ThrowingModuleTest, FailsRegistrationWithDiagnosticText)
{
    const ThrowingModule& module = GetParam();
    const PluginInfo info = Load(module.name);
    EXPECT_EQ(info.state, PluginState::RegistrationFailed);
    for (const std::string& piece : module.diagnostics) {
        EXPECT_THAT(info.errorDescription, HasSubstr(piece));
    }
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, module.name + " loading succeed, resources registration started.");
    EXPECT_EQ(lines[0].severity, google::GLOG_INFO);
    EXPECT_EQ(lines[1].text, AsLogged(info.errorDescription));
    EXPECT_EQ(lines[1].severity, google::GLOG_ERROR);
    EXPECT_THAT(lines[1].file, EndsWith("Core/PluginLoader/PluginLoaderImpl.h"));
    EXPECT_THAT(registrator.Registrations(), ElementsAre("FilterFrameRate " + module.name));
    EXPECT_THAT(callbacks, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modules, ThrowingModuleTest,
                         testing::Values(ThrowingModule{"LoaderThrowsStd", {"std::runtime_error", "fixture std failure"}},
                                         ThrowingModule{"LoaderThrowsBoost", {"std::logic_error", "fixture boost failure", "TagFixture", "42", "Throws.cpp"}},
                                         ThrowingModule{"LoaderThrowsInt", {"int"}}),
                         [](const auto& info) { return info.param.name; });

// Names that would leave the plugin folder are refused before the file system
// is asked: no "ErrorDescription: " line, an exception in the loading phase.
class BadNameTest : public LoadPluginTest, public testing::WithParamInterface<std::string> {};

TEST_P(BadNameTest, IsRefusedBeforeAnyFileIsTouched)
{
    const std::string name = GetParam();
    const PluginInfo info = Load(name);
    EXPECT_EQ(info.state, PluginState::LoadFailed);
    EXPECT_THAT(info.errorDescription, HasSubstr("is not a plain base name"));
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, (name.find('\0') == std::string::npos ? name : R"("Loader\x00Good")") + " loading");
    EXPECT_EQ(lines[0].severity, google::GLOG_INFO);
    EXPECT_EQ(lines[1].text, AsLogged(info.errorDescription));
    EXPECT_EQ(lines[1].severity, google::GLOG_ERROR);
    EXPECT_THAT(callbacks, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, BadNameTest, testing::Values("../LoaderGood", "a/b", "a\\b", "", ".", "..", std::string("Loader\0Good", 11)));

// FLAGS_minloglevel set to WARNING: loads work as before and the sinks get
// their ERROR lines only.
class WarningLogLevelTest : public LoadPluginTest {
protected:
    WarningLogLevelTest() : m_level(FLAGS_minloglevel) { FLAGS_minloglevel = google::GLOG_WARNING; }
    ~WarningLogLevelTest() override { FLAGS_minloglevel = m_level; }

private:
    const int m_level;
};

TEST_F(WarningLogLevelTest, LoadsWriteOnlyTheirErrorLines)
{
    EXPECT_EQ(Load("LoaderGood").state, PluginState::Loaded);
    EXPECT_EQ(Load("LoaderMissing").state, PluginState::LoadFailed);
    const PluginInfo failed = Load("LoaderThrowsStd");
    EXPECT_EQ(failed.state, PluginState::RegistrationFailed);

    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, google::GLOG_ERROR);
    EXPECT_EQ(lines[0].text, AsLogged(failed.errorDescription));
    EXPECT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(registrator.Registrations().size(), 3u);
}

} // namespace
} // namespace Tarvex::Testing
