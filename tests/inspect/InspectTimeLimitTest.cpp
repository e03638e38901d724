// tarvex-inspect's time limit: a module that hangs is reported, and the
// process it hangs in is killed, while the others are still inspected. The
// limit leaves the good module time to load and exit on a busy machine.
#include "HangPidFile.h"
#include "InspectRunner.h"

namespace json = boost::json;

namespace Tarvex::Testing {

namespace {

class InspectTimeLimitTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InspectTimeLimitTest, AModulePastTheLimitIsReportedAndItsProcessKilled)
{
    const HangPidFile pidFile;
    const Result result = RunInspector(kFixtures + "--json --timeout 3 --mode " + GetParam() + " InspectHang InspectGood",
                                       "INSPECT_HANG_PID_FILE='" + pidFile.Path() + "'");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const json::value report = json::parse(result.out);
    const json::value* hang = FindModule(report, "InspectHang", "FilterRegistrator");
    ASSERT_TRUE(hang) << report;
    EXPECT_EQ(Text(hang->at("outcome")), "TimedOut");
    EXPECT_EQ(Text(hang->at("error")), "timed out after 3 s while loading InspectHang through FilterRegistrator");
    const json::value* good = FindModule(report, "InspectGood", "FilterRegistrator");
    ASSERT_TRUE(good) << report;
    EXPECT_EQ(Text(good->at("outcome")), "Loaded");

    const ProcessId child = pidFile.Pid();
    ASSERT_GT(child, 0) << "the hanging fixture never ran";
    EXPECT_TRUE(ProcessGone(child));
}

INSTANTIATE_TEST_SUITE_P(Modes, InspectTimeLimitTest, ::testing::Values("sync", "async"));

// Two seconds to load and two more at exit: each is within the limit, the
// two together are not.
TEST(InspectTimeLimitTest, TheLimitBoundsAModulesLoadAndExitTogether)
{
    const Result result = RunInspector(kFixtures + "--json --timeout 3 InspectSlowExit", "TARVEX_EXTRA_PLUGINS=InspectSlowExit");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const json::value report = json::parse(result.out);
    const json::value* row = FindModule(report, "InspectSlowExit", "FilterRegistrator");
    ASSERT_TRUE(row) << result.out;
    EXPECT_EQ(Text(row->at("outcome")), "TimedOut");
    EXPECT_EQ(Text(row->at("error")), "timed out after 3 s at unload");
}

} // namespace

} // namespace Tarvex::Testing
