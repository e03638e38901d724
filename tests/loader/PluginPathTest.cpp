// The plugin path: folders searched in order for the extra modules before the
// plugin folder, never for the fixed list; entries that are not absolute
// existing folders refused by name; the file checks in every folder; and
// descriptions that name the file found or the folders searched.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::PluginState;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// Absolute as the system has it (under Wine CMake's "/dir" is "Z:\\dir").
ioPath PathFolder(const std::string& folder)
{
    return ioPath(std::filesystem::absolute(std::string(LOADER_PATH_DIR) + "/" + folder));
}

std::string QuotedFile(const ioPath& folder, const std::string& name)
{
    return "\"" + (folder / Core::GetPlatformModuleName(ioPath(name))).string() + "\"";
}

class PluginPathTest : public LoaderTest, public testing::WithParamInterface<PluginLoader::LoadMode> {
protected:
    void LoadWithExtra(const std::vector<std::string>& names, const std::vector<std::string>& extra)
    {
        loader.SetLoadMode(GetParam());
        loader.SetExtraPlugins(extra);
        loader.LoadPluginsAndExtra<Proc::IFilterFactoryRegistrator>(names, "FilterRegistrator", &registrator);
        for (const std::string& name : extra) {
            loader.GetPluginState(name);
        }
    }
};

// Each extra module comes from the first folder that holds it, one not in the
// path from the plugin folder; the listed LoaderGood, although path-a holds
// it, from the plugin folder.
TEST_P(PluginPathTest, ExtraModulesComeFromTheFirstFolderThatHoldsThem)
{
    loader.SetPluginPath({PathFolder("path-a"), PathFolder("path-b")});
    LoadWithExtra({"LoaderGood"}, {"LoaderGood2", "LoaderGood3", "LoaderHiddenInlines"});
    for (const char* name : {"LoaderGood", "LoaderGood2", "LoaderGood3", "LoaderHiddenInlines"}) {
        EXPECT_EQ(loader.GetPluginState(name), PluginState::Loaded) << name;
    }
    std::vector<std::string> resizes;
    for (const std::string& registration : registrator.Registrations()) {
        if (registration.starts_with("FilterResize ")) {
            resizes.push_back(registration);
        }
    }
    EXPECT_THAT(resizes, testing::UnorderedElementsAre("FilterResize LoaderGood", "FilterResize path-a/LoaderGood2", "FilterResize path-b/LoaderGood3",
                                                       "FilterResize LoaderHiddenInlines"));
    EXPECT_THAT(loader.GetErrorDescription("LoaderGood2"), HasSubstr("(Loaded) from " + QuotedFile(PathFolder("path-a"), "LoaderGood2")));
    EXPECT_THAT(loader.GetErrorDescription("LoaderGood3"), HasSubstr("(Loaded) from " + QuotedFile(PathFolder("path-b"), "LoaderGood3")));
    EXPECT_THAT(loader.GetErrorDescription("LoaderGood"), HasSubstr("(Loaded) from " + QuotedFile(FixtureDir(), "LoaderGood")));
}

// An empty entry, a relative one and a folder that does not exist are each
// refused with a line naming them; the working directory, which holds
// LoaderGood3 here, is never searched.
TEST_P(PluginPathTest, EntriesThatAreNoAbsoluteExistingFolderAreRefusedByName)
{
    const ioPath missing = PathFolder("no-such-folder");
    loader.SetPluginPath({ioPath(std::string()), ioPath(std::string(".")), missing, PathFolder("path-a")});
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(PathFolder("path-b").native());
    LoadWithExtra({}, {"LoaderGood3", "LoaderGood2"});
    std::filesystem::current_path(start);
    EXPECT_THAT(log.Texts(), Contains("Plugin path entry \"\" is empty, not searched"));
    EXPECT_THAT(log.Texts(), Contains("Plugin path entry \".\" is not an absolute path, not searched"));
    EXPECT_THAT(log.Texts(), Contains("Plugin path entry \"" + missing.string() + "\" is not an existing folder, not searched"));
    EXPECT_THAT(registrator.Registrations(), Contains("FilterResize LoaderGood3"));
    EXPECT_THAT(registrator.Registrations(), Contains("FilterResize path-a/LoaderGood2"));
    // Kept as set, so that the host sees what it gave.
    EXPECT_EQ(loader.GetPluginPath().size(), 4u);
}

// The file checks apply in the plugin path's folders: a text file and a
// folder under a module's name are refused there, not passed over; a module
// in no folder is missing, with the folders searched named.
TEST_P(PluginPathTest, ModuleFilesInThePathAreCheckedAndAMissingOneNamesTheFoldersSearched)
{
    loader.SetPluginPath({PathFolder("path-a"), PathFolder("path-b")});
    LoadWithExtra({}, {"LoaderText", "LoaderFolder", "LoaderMissing"});
    for (const char* name : {"LoaderText", "LoaderFolder", "LoaderMissing"}) {
        EXPECT_EQ(loader.GetPluginState(name), PluginState::LoadFailed) << name;
    }
    EXPECT_THAT(loader.GetErrorDescription("LoaderText"), HasSubstr(QuotedFile(PathFolder("path-b"), "LoaderText") + " is not a loadable library"));
    EXPECT_THAT(loader.GetErrorDescription("LoaderFolder"), HasSubstr(QuotedFile(PathFolder("path-b"), "LoaderFolder")));
    EXPECT_THAT(loader.GetErrorDescription("LoaderMissing"),
                HasSubstr(QuotedFile(FixtureDir(), "LoaderMissing") + " is missing, searched first in the plugin path: \"" + PathFolder("path-a").string() +
                          "\", \"" + PathFolder("path-b").string() + "\""));
}

INSTANTIATE_TEST_SUITE_P(Modes, PluginPathTest, testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                         [](const auto& info) { return info.param == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous"; });

// TARVEX_PLUGIN_PATH is split at the system's separator, empty entries kept
// for the batches to refuse.
TEST(PluginPathEnvironmentTest, IsSplitAtTheSeparator)
{
    const std::string separator(1, PluginLoader::kPluginPathSeparator);
    const std::string value = PathFolder("path-a").string() + separator + separator + "relative";
    // Set only while the new group reads it: the loaders that other tests of
    // this process make must not find it.
    const auto set = [](const char* text) {
#if defined(_WIN32)
        _putenv_s("TARVEX_PLUGIN_PATH", text);
#else
        if (*text) {
            setenv("TARVEX_PLUGIN_PATH", text, 1);
        } else {
            unsetenv("TARVEX_PLUGIN_PATH");
        }
#endif
    };
    set(value.c_str());
    const std::vector<ioPath> path = PluginLoader::Instance(NewGroupName()).GetPluginPath();
    set("");
    std::vector<std::string> entries;
    for (const ioPath& folder : path) {
        entries.push_back(folder.string());
    }
    EXPECT_THAT(entries, ElementsAre(PathFolder("path-a").string(), "", "relative"));
}

} // namespace
} // namespace Tarvex::Testing
