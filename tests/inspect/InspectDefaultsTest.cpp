// The defaults tarvex-inspect marks, as the factories pick them, and its
// default creations: over fixture modules and over the sample plugins.
#include "InspectRunner.h"

#include <boost/json.hpp>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace json = boost::json;

namespace Tarvex::Testing {

namespace {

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
