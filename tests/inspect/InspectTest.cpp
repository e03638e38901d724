// tarvex-inspect's report as a user reads it: a crashing module isolated in
// both modes, the text report's rows and counts, the JSON form's keys, the
// load and registration times. The options are in InspectOptionsTest.cpp,
// the defaults and creations in InspectDefaultsTest.cpp.
#include "InspectRunner.h"

#include <boost/json/src.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
    EXPECT_EQ(Keys(report), (std::vector<std::string>{"pluginDir", "pluginPath", "loadMode", "modules", "creations", "notes", "ok"}));
    const json::value& module = report.at("modules").at(0);
    EXPECT_EQ(Keys(module), (std::vector<std::string>{"module", "entryPoint", "file", "outcome", "loadTimeNs", "registrationTimeNs", "error", "registrations",
                                                      "log", "logLeftOut", "logEnd"}));
    EXPECT_EQ(Keys(module.at("registrations").at(0)), (std::vector<std::string>{"registry", "kind", "classId", "implName", "default"}));
    EXPECT_EQ(Keys(report.at("creations").at(0)), (std::vector<std::string>{"registry", "kind", "classId", "implName", "module", "ok", "error", "location"}));
    // FilterFactory::Create never loads a module outside its list.
    EXPECT_EQ(report.at("notes").as_array().size(), 1u);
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

} // namespace

} // namespace Tarvex::Testing
