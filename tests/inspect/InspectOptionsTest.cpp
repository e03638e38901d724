// tarvex-inspect's command line: the options, the invocations it refuses with
// status 2 and why, and modules given by their file paths.
#include "InspectRunner.h"

#include <boost/json.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace json = boost::json;

namespace Tarvex::Testing {

namespace {

TEST(InspectOptionsTest, DisabledModuleIsNotLoadedAndIsNoFailure)
{
    const Result result = RunInspector(kFixtures + "--json --disable InspectCrash,InspectGood InspectCrash");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(Text(json::parse(result.out).at("modules").at(0).at("outcome")), "Disabled");
}

TEST(InspectOptionsTest, HelpDescribesTheOptions)
{
    const Result result = RunInspector("--help");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: tarvex-inspect")) << result.out;
}

struct BadInvocation {
    std::string environment;
    std::string arguments;
    std::string message;
};

void PrintTo(const BadInvocation& invocation, std::ostream* out)
{
    *out << invocation.environment << (invocation.environment.empty() ? "" : " ") << invocation.arguments;
}

class InspectBadInvocationTest : public ::testing::TestWithParam<BadInvocation> {};

TEST_P(InspectBadInvocationTest, ExitsWithStatusTwoAndSaysWhy)
{
    const Result result = RunInspector(GetParam().arguments, GetParam().environment);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectBadInvocationTest,
                         ::testing::Values(BadInvocation{"", "--mode fast", "--mode: expected sync or async, got 'fast'"},
                                           BadInvocation{"", "--plugin-dir", "--plugin-dir needs a value"},
                                           BadInvocation{"", "--plugin-dir /nonexistent/folder", "'/nonexistent/folder' is not a directory"},
                                           BadInvocation{"", "--frobnicate", "unknown option --frobnicate"},
                                           BadInvocation{"", "--disable a,,b", "--disable: expected comma-separated module names"},
                                           BadInvocation{"", "--json=yes", "--json takes no value"},
                                           BadInvocation{"TARVEX_PLUGIN_LOAD_MODE=fast", "", "TARVEX_PLUGIN_LOAD_MODE"},
                                           BadInvocation{"TARVEX_PLUGIN_DIR=/nonexistent/folder", "", "'/nonexistent/folder' is not a directory"},
                                           BadInvocation{"", "--timeout 0", "--timeout: expected a whole number of seconds from 1 to 999999999, got '0'"},
                                           BadInvocation{"", "--timeout soon", "--timeout: expected a whole number of seconds from 1 to 999999999"},
                                           BadInvocation{"", "--timeout 1000000000", "from 1 to 999999999, got '1000000000'"}));

// A module given by its file name rather than its base name gets a hint; a
// path names a module file that must be there and named as the loader names
// modules. None of them reaches the loader.
std::vector<BadInvocation> ModuleArgumentCases()
{
    const std::string good = ModuleFile("InspectGood");
    std::vector<BadInvocation> cases{
        BadInvocation{"", kFixtures + good, "name the module InspectGood"},
        BadInvocation{"", "/nonexistent/folder/" + good, "no such module file"},
        BadInvocation{"", TARVEX_INSPECT, "the loader only loads module files named " + ModuleFile("NAME")},
        BadInvocation{"", std::string(INSPECT_FIXTURE_DIR) + "/" + good + " " + TARVEX_INSPECT, "share one folder"},
        BadInvocation{"", "--create=Resize " + good, "--create: expected KIND=NAME, got 'Resize'"}};
    if (!std::string(INSPECT_MODULE_PREFIX).empty()) {
        cases.push_back(BadInvocation{"", kFixtures + INSPECT_MODULE_PREFIX + "InspectGood", "name the module InspectGood"});
    }
#if !defined(_WIN32)
    cases.push_back(BadInvocation{"", "/dev/null", "'/dev/null' is not a regular file"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ModuleArguments, InspectBadInvocationTest, ::testing::ValuesIn(ModuleArgumentCases()));

TEST(InspectOptionsTest, VersionIsTheProjectVersion)
{
    const Result result = RunInspector("--version");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("tarvex-inspect ") + INSPECT_VERSION + "\n");
}

// A module given by its path is an extra module found through the plugin
// path, its folder first in it and printed without ".."; the fixed list stays
// the package's plugin folder's, so the marks are those of a host with that
// plugin path: the sample FiltersBase's Resize, the module's own class id.
TEST(InspectModuleFileTest, APathIsFoundThroughThePluginPathBesideThePackagesPluginFolder)
{
    const std::string folder = INSPECT_FIXTURE_DIR;
    const std::string path = folder + "/../" + std::filesystem::path(folder).filename().string() + "/" + ModuleFile("InspectGood");
    const Result result = RunInspector("--json '" + path + "'");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const json::value report = json::parse(result.out);
    EXPECT_NE(Text(report.at("pluginDir")), NativePath(folder));
    ASSERT_FALSE(report.at("pluginPath").as_array().empty()) << report;
    EXPECT_EQ(Text(report.at("pluginPath").at(0)), NativePath(folder));
    const json::value* good = FindModule(report, "InspectGood", "FilterRegistrator");
    ASSERT_TRUE(good) << report;
    EXPECT_EQ(Text(good->at("outcome")), "Loaded");
    EXPECT_EQ(Text(good->at("file")), NativePath(folder + "/" + ModuleFile("InspectGood")));
    std::vector<std::string> marks;
    for (const json::value& registration : good->at("registrations").as_array()) {
        marks.push_back(Text(registration.at("kind")) + " " + Text(registration.at("implName")) + (registration.at("default").as_bool() ? " *" : ""));
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"Resize good", "Resize good-too", "RawEx good *"})) << report;
}

// --create KIND=NAME creates that implementation too, by kind or by class id,
// through the real factory, which says whose creator it used; a name nobody
// registered fails with the factory's description.
TEST(InspectModuleFileTest, CreateKindEqualsNameCreatesThatImplementation)
{
    const std::string file = std::string(INSPECT_FIXTURE_DIR) + "/" + ModuleFile("InspectGood");
    const Result result = RunInspector("--json --create Resize=good-too --create fixture.raw=good --create Resize=nope '" + file + "'");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const json::value report = json::parse(result.out);
    std::vector<std::string> named;
    for (const json::value& creation : report.at("creations").as_array()) {
        if (Text(creation.at("implName")) != "default" && Text(creation.at("kind")) != "FilterFactory") {
            named.push_back(Text(creation.at("kind")) + " " + Text(creation.at("implName")) + " " + Text(creation.at("module")) + " " +
                            (creation.at("ok").as_bool() ? "ok" : Text(creation.at("error"))));
        }
    }
    EXPECT_EQ(named, (std::vector<std::string>{"Resize good-too InspectGood the creation returned no object", "RawEx good InspectGood ok",
                                                  "Resize nope  nope for Resize filter was not registered"}))
        << result.out;
}

TEST(InspectModuleFileTest, APluginFolderIsPrintedWithoutDotDot)
{
    const std::string folder = INSPECT_FIXTURE_DIR;
    const Result result = RunInspector("--json --plugin-dir '" + folder + "/../" + std::filesystem::path(folder).filename().string() + "' InspectGood");
    EXPECT_EQ(Text(json::parse(result.out).at("pluginDir")), NativePath(folder));
}

} // namespace

} // namespace Tarvex::Testing
