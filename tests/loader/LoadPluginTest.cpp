// LoadPlugin on a module that loads: its registrations, the callback's record
// of the load, and the lines a higher log level leaves.
#include "LoadPluginFixture.h"

#include <gmock/gmock.h>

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

// Follows successful loads through LoadPlugin: the entry point fills the recording registrator,
// the closing log line is written, and the callback then receives the names and durations. Further
// tests vary one part at a time: a slow registrator, an empty or throwing callback, a raised log
// level. The fixture's registrator, callbacks and log add up over all loads of one test, so the
// totals cover each of them.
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

// Sleeps in its one registration, so that the entry point takes far longer
// than opening a small module.
class SleepingRegistrator : public RecordingRegistrator {
public:
    static constexpr auto kSleep = std::chrono::milliseconds(250);

    // LoaderGood's algorithm entry point registers just one audio formatter, so the load sleeps
    // once, inside the time measured as registration.
    void RegisterAudioFormatter(const std::string& implName, Proc::AudioFormatterCreator creator) override
    {
        std::this_thread::sleep_for(kSleep);
        RecordingRegistrator::RegisterAudioFormatter(implName, creator);
    }
};

TEST_F(LoadPluginTest, RegistrationDurationIsTheEntryPointsAndLoadDurationTheOpenings)
{
    SleepingRegistrator sleeping;
    // Calls LoadPlugin directly, because the fixture's Load passes its own registrator.
    EXPECT_EQ(LoadPlugin<Proc::IAlgorithmFactoryRegistrator>("LoaderGood", "AlgorithmRegistrator", FixtureDir(), callback, &sleeping).state,
              PluginState::Loaded);
    ASSERT_EQ(callbacks.size(), 1u);
    // sleep_for never sleeps less than asked, so 250 ms is a firm lower bound; the opening time is
    // only compared with it, as its length depends on the machine.
    EXPECT_GE(callbacks[0].registrationDuration, SleepingRegistrator::kSleep);
    EXPECT_LT(callbacks[0].loadDuration, callbacks[0].registrationDuration);
}

TEST_F(LoadPluginTest, EmptyCallbackIsSkipped)
{
    // Calling an empty std::function throws std::bad_function_call, so LoadPlugin has to test it
    // first.
    callback = nullptr;
    EXPECT_EQ(Load("LoaderGood").state, PluginState::Loaded);
    EXPECT_EQ(registrator.Registrations().size(), 2u);
}

TEST_F(LoadPluginTest, CallbackExceptionLeavesAfterRegistrationAndItsLine)
{
    callback = [](const LoadInfo&) { throw std::runtime_error("callback refused"); };
    // The exception passes through LoadPlugin to the caller, so no PluginInfo is returned although
    // both registrations stay.
    EXPECT_THROW(Load("LoaderGood"), std::runtime_error);
    EXPECT_EQ(registrator.Registrations().size(), 2u);
    EXPECT_THAT(log.Texts(), ElementsAre("LoaderGood loading succeed, resources registration started.", "LoaderGood: resources registration done."));
}

// FLAGS_minloglevel set to WARNING: loads work as before and the sinks get
// their ERROR lines only.
class WarningLogLevelTest : public LoadPluginTest {
protected:
    // The flag is global to the process; the old value is kept and put back by the destructor so
    // that later tests get their INFO lines.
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
    // Of the three loads only LoaderThrowsStd writes an ERROR line; LoaderMissing reports its
    // failure at INFO, which is dropped here.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, google::GLOG_ERROR);
    EXPECT_EQ(lines[0].text, AsLogged(failed.errorDescription));
    EXPECT_EQ(callbacks.size(), 1u);
    // Two from LoaderGood, none from LoaderMissing and the one LoaderThrowsStd made before it
    // threw.
    EXPECT_EQ(registrator.Registrations().size(), 3u);
}

} // namespace
} // namespace Tarvex::Testing
