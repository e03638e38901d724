// Synchronous batches: every outcome in list order, and a name listed twice,
// in either load mode.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::LoadInfo;
using Core::Details::PluginState;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// Every outcome of a synchronous batch is recorded by the time it returns,
// and the loader explains each one.
struct OutcomeCase {
    // Passed to LoadPlugins and used again to look up the state and the description.
    std::string name;
    PluginState state;
    std::vector<std::string> description; // expected pieces
};

// Successes and failures share one batch, so the test also shows that a failed module does not
// stop the ones after it: LoaderGood2 is last and must still load.
TEST_F(LoaderTest, SynchronousBatchRecordsEveryOutcomeInListOrder)
{
    const std::string folder = FixtureDir().string();
    const std::vector<OutcomeCase> cases = {
        {"LoaderGood", PluginState::Loaded, {"(Loaded)", folder}},
        {"LoaderMissing", PluginState::LoadFailed, {"(LoadFailed)", FixtureFile("LoaderMissing").string(), "is missing"}},
        {"LoaderNotLibrary", PluginState::LoadFailed, {"(LoadFailed)", FixtureFile("LoaderNotLibrary").string(), "is not a loadable library"}},
        {"LoaderNoEntry", PluginState::LoadFailed, {"(LoadFailed)", FixtureFile("LoaderNoEntry").string(), "lacks the entry point \"FilterRegistrator\""}},
        {"LoaderThrowsStd", PluginState::RegistrationFailed, {"(RegistrationFailed)", "\"FilterRegistrator\"", "fixture std failure"}},
        {"../LoaderGood", PluginState::LoadFailed, {"(LoadFailed)", "is not a plain base name"}},
        {"LoaderGood2", PluginState::Loaded, {"(Loaded)"}},
    };
    std::vector<std::string> names;
    for (const OutcomeCase& outcome : cases) {
        names.push_back(outcome.name);
    }
    LoadPlugins(names);

    // The first line of each load, in the order written.
    std::vector<std::string> loadLines;
    // Lines about a module begin with its name, so the prefix test drops the "Plugins list to
    // load: " line; "../" is there for the one name that does not begin with "Loader".
    for (const std::string& text : log.Texts()) {
        if (text.starts_with("Loader") || text.starts_with("../")) {
            loadLines.push_back(text);
        }
    }
    std::vector<std::string> loadOrder;
    for (const std::string& text : loadLines) {
        // Cuts at the first space or colon: "LoaderGood loading succeed, ..." gives "LoaderGood".
        const std::string name = text.substr(0, text.find_first_of(" :"));
        // A load may log several lines, so neighbours with the same name count once. A module
        // whose lines were split by another's would appear twice and fail the comparison with
        // names.
        if (loadOrder.empty() || loadOrder.back() != name) {
            loadOrder.push_back(name);
        }
    }
    EXPECT_EQ(loadOrder, names);

    for (const OutcomeCase& outcome : cases) {
        EXPECT_EQ(loader.GetPluginState(outcome.name), outcome.state) << outcome.name;
        const std::string description = loader.GetErrorDescription(outcome.name);
        for (const std::string& piece : outcome.description) {
            EXPECT_THAT(description, HasSubstr(piece)) << outcome.name;
        }
    }
    std::vector<std::string> loadedNames;
    for (const LoadInfo& info : Callbacks()) {
        loadedNames.push_back(info.pluginName);
    }
    // Only modules that end as Loaded reach the callback; LoaderThrowsStd, which ends as
    // RegistrationFailed, must not.
    EXPECT_THAT(loadedNames, ElementsAre("LoaderGood", "LoaderGood2"));
    // LoaderThrowsStd still contributes its FilterFrameRate entry: what a module registered before
    // it failed is not rolled back.
    EXPECT_THAT(registrator.Registrations(), ElementsAre("FilterResize LoaderGood", "FilterAudioEx fixture.audio/LoaderGood",
                                                         "FilterFrameRate LoaderThrowsStd", "FilterResize LoaderGood2", "FilterAudioEx fixture.audio/LoaderGood2"));
}

class LoadModeTest : public LoaderTest, public testing::WithParamInterface<PluginLoader::LoadMode> {};

TEST_P(LoadModeTest, NameListedTwiceLoadsTwice)
{
    loader.SetLoadMode(GetParam());
    LoadPlugins({"LoaderGood", "LoaderGood"});
    // Must come before the registrations are read: in the asynchronous mode this call waits for
    // the pending load, and without it the list could still be incomplete.
    EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Loaded);
    const std::vector<std::string> registrations = registrator.Registrations();
    const std::vector<std::string> oneLoad = {"FilterResize LoaderGood", "FilterAudioEx fixture.audio/LoaderGood"};
    if (GetParam() == PluginLoader::LoadMode::Synchronous) {
        EXPECT_THAT(registrations, ElementsAre(oneLoad[0], oneLoad[1], oneLoad[0], oneLoad[1]));
    } else {
        // The second task starts before the first one's future is released,
        // so the two loads may register in turns.
        EXPECT_THAT(registrations, UnorderedElementsAre(oneLoad[0], oneLoad[1], oneLoad[0], oneLoad[1]));
    }
    // One callback per load, not per name: the repeated name is not merged.
    EXPECT_EQ(Callbacks().size(), 2u);
}

// The lambda turns the mode into the test name's suffix, which googletest would otherwise make a
// bare index.
INSTANTIATE_TEST_SUITE_P(Modes, LoadModeTest, testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                         [](const auto& info) { return info.param == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous"; });

} // namespace
} // namespace Tarvex::Testing
