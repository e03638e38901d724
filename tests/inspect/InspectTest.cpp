// tarvex-inspect as a user runs it: its output, JSON form and exit status.
#include "InspectRunner.h"

#include <boost/json/src.hpp>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

namespace json = boost::json;

namespace Tarvex::Testing {

namespace {

std::vector<std::string> Keys(const json::value& value)
{
    std::vector<std::string> keys;
    for (const auto& entry : value.as_object()) {
        keys.emplace_back(entry.key());
    }
    return keys;
}

class CrashIsolationTest : public ::testing::TestWithParam<const char*> {};

// As extra modules they are loaded by both factories: the missing one fails
// for both, the others are skipped by the algorithm factory, whose entry
// point they lack.
TEST_P(CrashIsolationTest, CrashAndMissingModuleAreReportedAndTheGoodModuleIsStillInspected)
{
    const Result result = RunInspector(kFixtures + "--json --mode " + GetParam() + " InspectCrash InspectMissing InspectGood",
                                       "TARVEX_EXTRA_PLUGINS=InspectCrash,InspectMissing,InspectGood");
    EXPECT_EQ(result.status, 1) << result.err;
    const json::value report = json::parse(result.out);
    EXPECT_FALSE(report.at("ok").as_bool());
    std::vector<std::string> rows;
    for (const json::value& module : report.at("modules").as_array()) {
        rows.push_back(Text(module.at("module")) + " " + Text(module.at("entryPoint")) + " " + Text(module.at("outcome")));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"InspectMissing AlgorithmRegistrator LoadFailed", "InspectCrash FilterRegistrator Crashed",
                                              "InspectMissing FilterRegistrator LoadFailed", "InspectGood FilterRegistrator Loaded"}));

    const json::value* crash = FindModule(report, "InspectCrash", "FilterRegistrator");
    ASSERT_TRUE(crash);
    EXPECT_EQ(Text(crash->at("error")), kAbortHow + " while loading InspectCrash through FilterRegistrator (" + kAbortDetail + ")");

    const json::value* missing = FindModule(report, "InspectMissing", "FilterRegistrator");
    ASSERT_TRUE(missing);
    EXPECT_NE(Text(missing->at("error")).find("InspectMissing"), std::string::npos) << *missing;
    EXPECT_TRUE(missing->at("loadTimeNs").is_null());

    const json::value* good = FindModule(report, "InspectGood", "FilterRegistrator");
    ASSERT_TRUE(good);
    EXPECT_GT(good->at("loadTimeNs").to_number<std::int64_t>(), 0);
    const json::array& registrations = good->at("registrations").as_array();
    ASSERT_EQ(registrations.size(), 3u);
    // The first implementation of a kind is the default, a later one is not.
    EXPECT_EQ(registrations[0], json::parse(R"({"registry":"typed","kind":"Resize","classId":"","implName":"good","default":true})"));
    EXPECT_EQ(registrations[1], json::parse(R"({"registry":"typed","kind":"Resize","classId":"","implName":"good-too","default":false})"));
    EXPECT_EQ(registrations[2], json::parse(R"({"registry":"classId","kind":"RawEx","classId":"fixture.raw","implName":"good","default":true})"));
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashIsolationTest, ::testing::Values("sync", "async"));

// The words of the output line that starts with first, and the line after it.
std::pair<std::vector<std::string>, std::string> LineOf(const std::string& out, const std::string& first)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> split{std::istream_iterator<std::string>(words), {}};
        if (!split.empty() && split.front() == first) {
            std::string next;
            std::getline(lines, next);
            return {split, next};
        }
    }
    return {};
}

TEST(InspectTextTest, CrashIsNamedUnderItsRowAndTheGoodModuleIsListed)
{
    const Result result = RunInspector(kFixtures + "InspectCrash InspectGood", "TARVEX_EXTRA_PLUGINS=InspectCrash,InspectGood");
    EXPECT_EQ(result.status, 1);
    const auto [crash, crashDetail] = LineOf(result.out, "InspectCrash");
    EXPECT_EQ(crash, (std::vector<std::string>{"InspectCrash", "FilterRegistrator", "Crashed", "-", "-"})) << result.out;
    EXPECT_TRUE(crashDetail.starts_with("    " + kAbortHow + " while loading")) << result.out;
    const auto [good, goodDetail] = LineOf(result.out, "InspectGood");
    ASSERT_EQ(good.size(), 7u) << result.out; // name, entry point, outcome, two durations in ms
    EXPECT_EQ(good[2], "Loaded");
    EXPECT_EQ(LineOf(result.out, "Resize").first, (std::vector<std::string>{"Resize", "good", "*,", "good-too"})) << result.out;
}

// Every outcome fits its column: the load times of all rows line up beneath
// the heading, after a RegistrationFailed, a Crashed and a Loaded row alike.
TEST(InspectTextTest, EveryRowsLoadTimeStartsBeneathTheHeading)
{
    const Result result = RunInspector(kFixtures + "InspectCrash InspectEscapes InspectGood", "TARVEX_EXTRA_PLUGINS=InspectCrash,InspectEscapes,InspectGood");
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line) && !line.starts_with("MODULE")) {
    }
    const std::size_t load = line.find("LOAD");
    ASSERT_NE(load, std::string::npos) << result.out;
    std::vector<std::string> outcomes;
    while (std::getline(lines, line) && !line.empty()) {
        if (line.starts_with(" ")) {
            continue; // a detail beneath a row
        }
        std::istringstream words(line);
        std::string module, entryPoint, outcome;
        words >> module >> entryPoint >> outcome;
        outcomes.push_back(outcome);
        ASSERT_GT(line.size(), load) << result.out;
        EXPECT_EQ(line[load - 1], ' ') << line;
        EXPECT_TRUE(line[load] == '-' || std::isdigit(static_cast<unsigned char>(line[load]))) << line << "\n" << result.out;
    }
    EXPECT_NE(std::ranges::find(outcomes, "RegistrationFailed"), outcomes.end()) << result.out;
    EXPECT_NE(std::ranges::find(outcomes, "Crashed"), outcomes.end()) << result.out;
}

TEST(InspectJsonTest, KeysAreStable)
{
    const Result result = RunInspector(kFixtures + "--json --create InspectGood");
    const json::value report = json::parse(result.out);
    EXPECT_EQ(Keys(report), (std::vector<std::string>{"pluginDir", "loadMode", "modules", "creations", "notes", "ok"}));
    const json::value& module = report.at("modules").at(0);
    EXPECT_EQ(Keys(module), (std::vector<std::string>{"module", "entryPoint", "outcome", "loadTimeNs", "registrationTimeNs", "error", "registrations", "log", "logLeftOut", "logEnd"}));
    EXPECT_EQ(Keys(module.at("registrations").at(0)), (std::vector<std::string>{"registry", "kind", "classId", "implName", "default"}));
    EXPECT_EQ(Keys(report.at("creations").at(0)), (std::vector<std::string>{"registry", "kind", "classId", "ok", "error", "location"}));
    // FilterFactory::Create never loads a module outside its list.
    EXPECT_EQ(report.at("notes").as_array().size(), 1u);
}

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
        BadInvocation{"", std::string(INSPECT_FIXTURE_DIR) + "/" + good + " " + TARVEX_INSPECT, "share one plugin folder"},
        BadInvocation{"", "--plugin-dir / " + std::string(INSPECT_FIXTURE_DIR) + "/" + good, "is not the folder of the module files named"}};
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

// The default marker is what a factory picks loading its whole list, however
// few modules are named: FiltersBase registers Resize before FiltersGpu does.
TEST(InspectDefaultsTest, ANamedModuleIsMarkedAsTheFactoryPicksAfterTheModulesBeforeIt)
{
    const Result result = RunInspector("--json FiltersGpu", "env -u TARVEX_PLUGIN_DIR -u TARVEX_DISABLED_PLUGINS -u TARVEX_EXTRA_PLUGINS");
    EXPECT_EQ(result.status, 0) << result.err;
    const json::value report = json::parse(result.out);
    ASSERT_EQ(report.at("modules").as_array().size(), 1u) << report;
    const json::array& registrations = report.at("modules").at(0).at("registrations").as_array();
    ASSERT_FALSE(registrations.empty());
    for (const json::value& registration : registrations) {
        EXPECT_FALSE(registration.at("default").as_bool()) << registration;
    }
}

struct FormatterCase {
    std::string names;
    std::vector<std::pair<std::string, bool>> defaults; // shown module, whether its formatter is the default
};

void PrintTo(const FormatterCase& formatterCase, std::ostream* out)
{
    *out << formatterCase.names;
}

class InspectAlgorithmDefaultTest : public ::testing::TestWithParam<FormatterCase> {};

// The algorithm factory keeps one creator, replaced by each registration: the
// last module to register is the default, also when only the first is named.
TEST_P(InspectAlgorithmDefaultTest, TheLastAudioFormatterInLoadOrderIsTheDefault)
{
    const Result result = RunInspector(kFixtures + "--json " + GetParam().names, "TARVEX_EXTRA_PLUGINS=InspectFormatterA,InspectFormatterB");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const json::value report = json::parse(result.out);
    for (const auto& [module, isDefault] : GetParam().defaults) {
        const json::value* row = FindModule(report, module, "AlgorithmRegistrator");
        ASSERT_TRUE(row) << module << ": " << report;
        EXPECT_EQ(row->at("registrations"),
                  json::parse(R"([{"registry":"algorithm","kind":"AudioFormatter","classId":"","implName":")" + module + R"(","default":)" +
                              (isDefault ? "true" : "false") + "}]"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectAlgorithmDefaultTest,
                         ::testing::Values(FormatterCase{"InspectFormatterA InspectFormatterB", {{"InspectFormatterA", false}, {"InspectFormatterB", true}}},
                                           FormatterCase{"InspectFormatterA", {{"InspectFormatterA", false}}},
                                           FormatterCase{"InspectFormatterB", {{"InspectFormatterB", true}}}));

struct ListingCase {
    std::string environment;
    std::size_t notes;
    bool goodIsDefault;
};

void PrintTo(const ListingCase& listingCase, std::ostream* out)
{
    *out << listingCase.environment;
}

class InspectListingTest : public ::testing::TestWithParam<ListingCase> {};

// A named module that no factory loads is inspected, with a warning and no
// default; as an extra module it is loaded and can be the default.
TEST_P(InspectListingTest, AModuleNoFactoryLoadsIsWarnedAboutAndIsNoDefault)
{
    const Result result = RunInspector(kFixtures + "--json InspectGood", GetParam().environment);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const json::value report = json::parse(result.out);
    const json::array& notes = report.at("notes").as_array();
    ASSERT_EQ(notes.size(), GetParam().notes) << report;
    if (!notes.empty()) {
        EXPECT_TRUE(Text(notes[0]).starts_with("InspectGood is in neither factory's plugin list nor among the extra modules")) << notes[0];
    }
    const json::value* good = FindModule(report, "InspectGood", "FilterRegistrator");
    ASSERT_TRUE(good) << report;
    EXPECT_EQ(good->at("registrations").at(0).at("default").as_bool(), GetParam().goodIsDefault);
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectListingTest,
                         ::testing::Values(ListingCase{"env -u TARVEX_EXTRA_PLUGINS", 1, false}, ListingCase{"TARVEX_EXTRA_PLUGINS=InspectGood", 0, true}));

TEST(InspectCreationsTest, AFailingDefaultCreationMakesTheExitStatusOne)
{
    const Result result = RunInspector(kFixtures + "--json --create InspectThrowingCreator", "TARVEX_EXTRA_PLUGINS=InspectThrowingCreator");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const json::value report = json::parse(result.out);
    EXPECT_FALSE(report.at("ok").as_bool());
    const json::array& creations = report.at("creations").as_array();
    ASSERT_EQ(creations.size(), 2u) << report; // the factory, then Resize
    EXPECT_TRUE(creations[0].at("ok").as_bool()) << creations[0];
    EXPECT_EQ(Text(creations[1].at("kind")), "Resize");
    EXPECT_FALSE(creations[1].at("ok").as_bool());
    EXPECT_EQ(Text(creations[1].at("error")), "InspectThrowingCreator's Resize creator throws");
}

TEST(InspectTextTest, OneCreationIsCountedInTheSingular)
{
    const Result result = RunInspector(kFixtures + "--create InspectGood");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("\n1 entry point: 1 loaded, 0 disabled, 0 failed; 1 creation: 1 ok, 0 failed.\n"), std::string::npos) << result.out;
}

// The load covers opening the module, the registration the entry point's
// call, which sleeps: the durations must not be swapped.
TEST(InspectDurationsTest, TheRegistrationOfASleepingEntryPointTakesLongerThanTheLoad)
{
    const Result result = RunInspector(kFixtures + "--json InspectSleepy");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const json::value report = json::parse(result.out);
    const json::value* sleepy = FindModule(report, "InspectSleepy", "FilterRegistrator");
    ASSERT_TRUE(sleepy) << result.out;
    const auto registration = sleepy->at("registrationTimeNs").to_number<std::int64_t>();
    EXPECT_GE(registration, 300'000'000);
    EXPECT_LT(sleepy->at("loadTimeNs").to_number<std::int64_t>(), registration);
}

// A module given by its path is loaded by base name from its folder, which is
// printed without "..".
TEST(InspectModuleFileTest, APathMakesItsFolderThePluginFolder)
{
    const std::string folder = INSPECT_FIXTURE_DIR;
    const std::string path = folder + "/../" + std::filesystem::path(folder).filename().string() + "/" + ModuleFile("InspectGood");
    const Result result = RunInspector("--json '" + path + "'");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const json::value report = json::parse(result.out);
    EXPECT_EQ(Text(report.at("pluginDir")), NativePath(folder));
    const json::value* good = FindModule(report, "InspectGood", "FilterRegistrator");
    ASSERT_TRUE(good) << report;
    EXPECT_EQ(Text(good->at("outcome")), "Loaded");
}

TEST(InspectModuleFileTest, APluginFolderIsPrintedWithoutDotDot)
{
    const std::string folder = INSPECT_FIXTURE_DIR;
    const Result result = RunInspector("--json --plugin-dir '" + folder + "/../" + std::filesystem::path(folder).filename().string() + "' InspectGood");
    EXPECT_EQ(Text(json::parse(result.out).at("pluginDir")), NativePath(folder));
}

// The build tree's default plugin folder holds the sample plugins: together
// they register every typed kind of FilterKinds.def, and every default
// creation succeeds.
class SamplePluginsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SamplePluginsTest, EveryModuleLoadsAndEveryDefaultCreationSucceeds)
{
    const Result result = RunInspector(std::string("--create --json --mode ") + GetParam(), "env -u TARVEX_PLUGIN_DIR -u TARVEX_DISABLED_PLUGINS -u TARVEX_EXTRA_PLUGINS");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const json::value report = json::parse(result.out);

    std::vector<std::string> entryPoints;
    for (const json::value& module : report.at("modules").as_array()) {
        entryPoints.push_back(Text(module.at("module")) + " " + Text(module.at("entryPoint")) + " " + Text(module.at("outcome")));
    }
    EXPECT_EQ(entryPoints, (std::vector<std::string>{"FiltersCodec AlgorithmRegistrator Loaded", "FiltersBase FilterRegistrator Loaded",
                                                     "FiltersCodec FilterRegistrator Loaded", "FiltersGpu FilterRegistrator Loaded",
                                                     "FiltersSpeech FilterRegistrator Loaded"}));

    std::set<std::string> typedKinds;
    for (const json::value& creation : report.at("creations").as_array()) {
        EXPECT_TRUE(creation.at("ok").as_bool()) << creation;
        if (Text(creation.at("registry")) == "typed") {
            typedKinds.insert(Text(creation.at("kind")));
        }
    }
    // What ./dev demo runs: a kind of FilterKinds.def that no sample plugin
    // registers fails here, by name. AudioVolume is the inspector's row of
    // CreateFilterAudioVolume.
    std::set<std::string> everyKind = {"AudioVolume"};
#define TARVEX_FILTER_KIND(Kind, Display) everyKind.insert(#Kind);
#include <Tarvex/Proc/FilterKinds.def>
    EXPECT_EQ(typedKinds, everyKind);
}

INSTANTIATE_TEST_SUITE_P(Modes, SamplePluginsTest, ::testing::Values("sync", "async"));

} // namespace

} // namespace Tarvex::Testing
