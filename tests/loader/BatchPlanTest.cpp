// The line a batch begins with, naming the modules it loads, and the disabled
// names left out of it.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace Tarvex::Testing {
namespace {

using Core::Details::PluginState;
using testing::ElementsAre;
using testing::HasSubstr;

// Checks how the disabled list filters a batch before anything is loaded. Each PlanCase supplies
// the requested names, the disabled names and the exact first log line; the disabled names are set
// before LoadPlugins, which applies them. A separate test then checks that a fully disabled batch
// logs and registers nothing more.
struct PlanCase {
    std::vector<std::string> plugins;
    std::vector<std::string> disabled;
    std::string line;
    // Found by googletest through argument lookup, so a failing case is shown by its expected
    // line.
    friend void PrintTo(const PlanCase& plan, std::ostream* out) { *out << plan.line; }
};

class PlanLineTest : public LoaderTest, public testing::WithParamInterface<PlanCase> {};

TEST_P(PlanLineTest, AnnouncesTheFilteredListFirst)
{
    loader.SetDisabledPlugins(GetParam().disabled);
    LoadPlugins(GetParam().plugins);
    const std::vector<LogLine> lines = log.Lines();
    // Stops here on an empty log, since lines[0] is read next.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, GetParam().line);
    EXPECT_EQ(lines[0].severity, google::GLOG_INFO);
    EXPECT_THAT(lines[0].file, testing::EndsWith("Core/PluginLoader/PluginLoaderImpl.h"));
    for (const std::string& name : GetParam().disabled) {
        EXPECT_THAT(loader.GetErrorDescription(name), HasSubstr("is disabled"));
    }
}

// With LoaderGood2 disabled, three names shrink to "LoaderGood, LoaderGood3"; an empty result
// keeps the prefix and its trailing space.
INSTANTIATE_TEST_SUITE_P(Lists, PlanLineTest,
                         testing::Values(PlanCase{{}, {}, "Plugins list to load: "}, PlanCase{{"LoaderGood"}, {}, "Plugins list to load: LoaderGood"},
                                         PlanCase{{"LoaderGood", "LoaderGood2", "LoaderGood3"}, {"LoaderGood2"}, "Plugins list to load: LoaderGood, LoaderGood3"},
                                         PlanCase{{"LoaderGood"}, {"LoaderGood"}, "Plugins list to load: "}));

TEST_F(LoaderTest, DisabledListLoadsNothing)
{
    loader.SetDisabledPlugins({"LoaderGood"});
    LoadPlugins({"LoaderGood"});
    EXPECT_THAT(log.Texts(), ElementsAre("Plugins list to load: "));
    // Pending is also the answer for a name that was never loaded, so no load is running here.
    EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Pending);
    EXPECT_THAT(registrator.Registrations(), testing::IsEmpty());
}

} // namespace
} // namespace Tarvex::Testing
