// A module that ends every host at exit: tarvex-inspect reports it.
#include "InspectRunner.h"

#include <boost/json.hpp>

namespace json = boost::json;

namespace Tarvex::Testing {

namespace {

const std::string kTerminateText = "InspectThrowAtExit's static destructor throws";

// Under Windows (Wine) a process whose DLL throws from a static destructor
// still ends with status 0 and writes nothing: no host is harmed there.
#if defined(_WIN32)
#define SKIP_WHERE_EXIT_IS_HARMLESS() GTEST_SKIP() << "a DLL's static destructor that throws does not change how the process ends"
#else
#define SKIP_WHERE_EXIT_IS_HARMLESS()
#endif

TEST(InspectUnloadTest, AModuleWhoseStaticDestructorThrowsHasCrashedAtUnload)
{
    SKIP_WHERE_EXIT_IS_HARMLESS();
    const Result result = RunInspector(kFixtures + "--json InspectThrowAtExit", "TARVEX_EXTRA_PLUGINS=InspectThrowAtExit");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const json::value report = json::parse(result.out);
    const json::value* row = FindModule(report, "InspectThrowAtExit", "FilterRegistrator");
    ASSERT_TRUE(row) << report;
    EXPECT_EQ(Text(row->at("outcome")), "Crashed");
    const std::string error = Text(row->at("error"));
    EXPECT_TRUE(error.starts_with("crashed at unload: ")) << error;
    EXPECT_NE(error.find(kAbortDetail), std::string::npos) << error;
    // What it registered is still known.
    EXPECT_EQ(Text(row->at("registrations").at(0).at("implName")), "at-exit");
    // The child's last words are the module's log, not the inspector's.
    EXPECT_NE(Text(row->at("log")).find(kTerminateText), std::string::npos) << *row;
    EXPECT_EQ(result.err.find(kTerminateText), std::string::npos) << result.err;
    // The algorithm factory skips the module, which exports no entry point of its own.
    EXPECT_FALSE(FindModule(report, "InspectThrowAtExit", "AlgorithmRegistrator")) << report;
}

TEST(InspectUnloadTest, TheTextReportShowsTheModulesLogOnlyWhenVerbose)
{
    SKIP_WHERE_EXIT_IS_HARMLESS();
    const Result quiet = RunInspector(kFixtures + "InspectThrowAtExit", "TARVEX_EXTRA_PLUGINS=InspectThrowAtExit");
    EXPECT_EQ(quiet.status, 1) << quiet.out << quiet.err;
    EXPECT_NE(quiet.out.find("    crashed at unload: "), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find(kTerminateText), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.err.find(kTerminateText), std::string::npos) << quiet.err;

    const Result verbose = RunInspector(kFixtures + "--verbose InspectThrowAtExit", "TARVEX_EXTRA_PLUGINS=InspectThrowAtExit");
    EXPECT_EQ(verbose.status, 1) << verbose.out << verbose.err;
    EXPECT_NE(verbose.out.find(kTerminateText), std::string::npos) << verbose.out;
}

// The creations' child loads the module too, and ends as it does: the
// factory's one row says so, and no second row follows it.
TEST(InspectUnloadTest, ACrashAtUnloadFailsTheFactorysOneRowOfTheCreations)
{
    SKIP_WHERE_EXIT_IS_HARMLESS();
    const Result result = RunInspector(kFixtures + "--json --create InspectThrowAtExit", "TARVEX_EXTRA_PLUGINS=InspectThrowAtExit");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const json::value report = json::parse(result.out);
    const json::array& creations = report.at("creations").as_array();
    ASSERT_EQ(creations.size(), 2u) << creations; // the factory, then Resize
    EXPECT_EQ(Text(creations[0].at("kind")), "FilterFactory");
    EXPECT_FALSE(creations[0].at("ok").as_bool());
    EXPECT_TRUE(Text(creations[0].at("error")).starts_with("crashed at unload: ")) << creations[0];
    EXPECT_EQ(Text(creations[1].at("kind")), "Resize");

    const Result text = RunInspector(kFixtures + "--create InspectThrowAtExit", "TARVEX_EXTRA_PLUGINS=InspectThrowAtExit");
    std::size_t factoryRows = 0;
    for (std::size_t at = 0; (at = text.out.find("\n  FilterFactory::Create ", at)) != std::string::npos; ++at) {
        ++factoryRows;
    }
    EXPECT_EQ(factoryRows, 1u) << text.out;
}

} // namespace

} // namespace Tarvex::Testing
