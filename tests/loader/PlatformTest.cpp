// The platform layer under the loader: module file names, the default folder,
// the configuration from the environment and the text form of load states.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::PluginState;
using testing::AllOf;
using testing::HasSubstr;

// An empty value has to work on both platforms: _putenv_s removes the variable then, while setenv
// keeps it with an empty value. The tests rely on the loader treating the two alike.
void SetVariable(const std::string& variable, const std::string& value)
{
#if defined(_WIN32)
    _putenv_s(variable.c_str(), value.c_str());
#else
    // The last argument makes setenv replace a value that is already there; with 0 it would keep
    // the old one.
    setenv(variable.c_str(), value.c_str(), 1);
#endif
}

// Sets the loader's environment variables for the lifetime of the object;
// empty counts as unset.
class LoaderEnvironment {
public:
    LoaderEnvironment(const std::string& dir, const std::string& mode, const std::string& disabled)
    {
        SetVariable("TARVEX_PLUGIN_DIR", dir);
        SetVariable("TARVEX_PLUGIN_LOAD_MODE", mode);
        SetVariable("TARVEX_DISABLED_PLUGINS", disabled);
    }
    ~LoaderEnvironment()
    {
        // One variable more than the constructor sets: tests set TARVEX_EXTRA_PLUGINS themselves
        // through SetVariable while an object of this class lives, and it is emptied here with the
        // others. Values from before the object are not brought back.
        for (const char* variable : {"TARVEX_PLUGIN_DIR", "TARVEX_PLUGIN_LOAD_MODE", "TARVEX_DISABLED_PLUGINS", "TARVEX_EXTRA_PLUGINS"}) {
            SetVariable(variable, "");
        }
    }
};

// The text form of a load's state, as log lines and test messages show it.
TEST(PluginStateTest, ReadsAsTheEnumeratorsName)
{
    // The last case is a number that matches none of the four states above it: it is shown as the
    // type's name with the number, so 7 reads "PluginState(7)".
    const std::pair<PluginState, std::string> cases[] = {
        {PluginState::Pending, "Pending"},
        {PluginState::Loaded, "Loaded"},
        {PluginState::LoadFailed, "LoadFailed"},
        {PluginState::RegistrationFailed, "RegistrationFailed"},
        {static_cast<PluginState>(7), "PluginState(7)"},
    };
    for (const auto& [state, text] : cases) {
        EXPECT_EQ(ToString(state), text);
        std::ostringstream logged;
        logged << state;
        EXPECT_EQ(logged.str(), text);
    }
}

TEST(ModuleNameTest, FollowsThePlatformRule)
{
#if defined(_WIN32)
    const std::string expected = "FiltersBase.dll";
#elif defined(__APPLE__)
    const std::string expected = "libFiltersBase.dylib";
#else
    const std::string expected = "libFiltersBase.so";
#endif
    EXPECT_EQ(Core::GetPlatformModuleName(ioPath(std::string("FiltersBase"))).string(), expected);
    // The argument is a bare module name; one with a folder in it is refused, not decorated.
    EXPECT_THROW(Core::GetPlatformModuleName(ioPath(std::string("a/b"))), std::invalid_argument);
}

TEST(LibraryPathTest, DefaultPluginFolderSitsBesideThePlatformLibrary)
{
    const std::filesystem::path folder = Core::GetLibraryPath(Core::SysPaths::ModuleFolder).native();
    // Both sides are made canonical, since the same folder may be spelled with links, ".." or
    // other separators. The weak form also accepts a path whose last parts do not exist.
    EXPECT_EQ(std::filesystem::weakly_canonical(folder), std::filesystem::weakly_canonical(DEFAULT_PLUGIN_DIR));
}

TEST(DyLibTest, ReportsMissingLibraryAndMissingSymbol)
{
    Core::DyLib missing;
    EXPECT_FALSE(missing.Open(FixtureFile("LoaderMissing")));
    EXPECT_THAT(missing.GetErrorDescription(), HasSubstr("LoaderMissing"));

    Core::DyLib library;
    ASSERT_TRUE(library.Open(FixtureFile("LoaderGood")));
    // Checked before the lookup of NoSuchSymbol, which fills the description of this same object.
    EXPECT_EQ(library.GetErrorDescription(), "");
    EXPECT_NE(library.GetProc("FilterRegistrator"), nullptr);
    EXPECT_EQ(library.GetProc("NoSuchSymbol"), nullptr);
    EXPECT_THAT(library.GetErrorDescription(), HasSubstr("NoSuchSymbol"));
}

#if defined(_WIN32)
// A module's own dependencies are found beside it and never in the current
// directory, where anybody may have put a DLL of that name.
TEST(DyLibTest, FindsDependenciesBesideTheModuleAndNotInTheCurrentDirectory)
{
    // Native separators matter below, where the error text is searched for this path as a string.
    const std::filesystem::path search = std::filesystem::path(LOADER_SEARCH_DIR).make_preferred();
    const std::filesystem::path alone = search / "alone" / "LoaderNeedsCurrent.dll";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(search / "current");
    Core::DyLib fromCurrent;
    // Must come before the plain search: once that has loaded the module and its dependency into
    // the process, Windows would hand out the loaded copies and this Open would succeed. Both
    // results are kept in variables so that the working directory is restored before anything is
    // checked.
    const bool opened = fromCurrent.Open(ioPath(alone));
    // The plain search, with the current directory, finds it there.
    const bool openedByPlainSearch = LoadLibraryW(alone.c_str()) != nullptr;
    std::filesystem::current_path(previous);
    EXPECT_FALSE(opened);
    EXPECT_THAT(fromCurrent.GetErrorDescription(), HasSubstr(alone.string()));
    // The control for the refusal above: the dependency does exist in that directory, so Open did
    // not fail merely because the DLL was absent.
    EXPECT_TRUE(openedByPlainSearch);

    Core::DyLib beside;
    EXPECT_TRUE(beside.Open(ioPath(search / "beside" / "LoaderNeedsBeside.dll"))) << beside.GetErrorDescription();
}
#endif

struct BadVariable {
    std::string variable;
    std::string value;
    friend void PrintTo(const BadVariable& bad, std::ostream* out) { *out << bad.variable << "=" << bad.value; }
};

class BadEnvironmentTest : public testing::TestWithParam<BadVariable> {};

TEST_P(BadEnvironmentTest, RefusesToCreateTheLoader)
{
    const BadVariable& bad = GetParam();
    // Empties the three main variables first, so that the exception can be put down to the bad
    // value, and cleans up on every way out, including the return inside FAIL.
    const LoaderEnvironment environment("", "", "");
    SetVariable(bad.variable, bad.value);
    // Kept in a variable because NewGroupName gives a new name on each call, and the second
    // request must ask for the same group.
    const std::string group = NewGroupName();
    try {
        PluginLoader::Instance(group);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_THAT(error.what(), AllOf(HasSubstr(bad.variable), HasSubstr(bad.value)));
    }
    // Not created: the next request reads the environment again.
    SetVariable(bad.variable, "");
    EXPECT_NO_THROW(PluginLoader::Instance(group));
}

// A bad entry spoils the whole list instead of being skipped: "LoaderGood,,LoaderGood2" has an
// empty name between its commas and "LoaderGood," one after its last.
INSTANTIATE_TEST_SUITE_P(Values, BadEnvironmentTest,
                         testing::Values(BadVariable{"TARVEX_PLUGIN_LOAD_MODE", "fast"}, BadVariable{"TARVEX_PLUGIN_LOAD_MODE", "SYNC"},
                                         BadVariable{"TARVEX_DISABLED_PLUGINS", "LoaderGood,,LoaderGood2"},
                                         BadVariable{"TARVEX_DISABLED_PLUGINS", "plugins/LoaderGood"},
                                         BadVariable{"TARVEX_EXTRA_PLUGINS", "LoaderGood,"}, BadVariable{"TARVEX_EXTRA_PLUGINS", ".."}));

TEST(EnvironmentTest, ConfiguresTheLoaderAtItsCreation)
{
    // A pointer, so that the loader can be used after the block. The variables are empty again by
    // then, so what the checks see was read when the loader was created.
    PluginLoader* loader = nullptr;
    {
        const LoaderEnvironment environment(FixtureDir().string(), "async", "LoaderGood2 , LoaderGood3");
        loader = &PluginLoader::Instance(NewGroupName());
    }
    RecordingRegistrator registrator;
    const LogCapture log;
    loader->LoadPlugins<Proc::IFilterFactoryRegistrator>({"LoaderGood", "LoaderGood2", "LoaderGood3"}, "FilterRegistrator", &registrator);
    // The spaces around the comma in the disabled list are dropped, so both names match and one of
    // the three requested modules is left.
    EXPECT_EQ(log.Texts().at(0), "Plugins list to load: LoaderGood");
    // Asked before GetPluginState, which waits for the load and collects it. That wait also ends
    // the load's use of registrator, which lives on this stack.
    EXPECT_THAT(loader->GetErrorDescription("LoaderGood"), HasSubstr("(Pending)"));
    EXPECT_EQ(loader->GetPluginState("LoaderGood"), PluginState::Loaded);
    EXPECT_THAT(loader->GetErrorDescription("LoaderGood3"), HasSubstr("is disabled"));
}

TEST(EnvironmentTest, ExtraPluginsAreTrimmedBaseNamesInTheirOrder)
{
    const LoaderEnvironment environment("", "", "");
    SetVariable("TARVEX_EXTRA_PLUGINS", " LoaderGood3,LoaderGood ");
    // Only the outer spaces go; the order is that of the variable, not alphabetical.
    EXPECT_THAT(PluginLoader::Instance(NewGroupName()).GetExtraPlugins(), testing::ElementsAre("LoaderGood3", "LoaderGood"));
}

// A host that changes its working directory after the loader was created
// still loads from the folder the relative variable meant.
TEST(EnvironmentTest, RelativePluginDirIsResolvedWhenRead)
{
    const std::filesystem::path start = std::filesystem::current_path();
    PluginLoader* loader = nullptr;
    {
        const LoaderEnvironment environment(std::filesystem::relative(FixtureDir().native(), start).string(), "", "");
        loader = &PluginLoader::Instance(NewGroupName());
    }
    // From here a relative path kept as it was written would lead to a place under the temporary
    // folder, and the load would fail.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    RecordingRegistrator registrator;
    loader->LoadPlugins<Proc::IFilterFactoryRegistrator>({"LoaderGood"}, "FilterRegistrator", &registrator);
    // The load is over by now, as an empty mode variable means synchronous loading, so going back
    // cannot help it.
    std::filesystem::current_path(start);
    EXPECT_EQ(loader->GetPluginState("LoaderGood"), PluginState::Loaded) << loader->GetErrorDescription("LoaderGood");
}

TEST(EnvironmentTest, UnsetMeansDefaultFolderAndSynchronousLoading)
{
    // Sets no variable itself and so needs them unset or empty, as each LoaderEnvironment leaves
    // them.
    PluginLoader& loader = PluginLoader::Instance(NewGroupName());
    RecordingRegistrator registrator;
    loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({"LoaderGood"}, "FilterRegistrator", &registrator);
    // Already final when LoadPlugins returns, and looked for in the default folder.
    EXPECT_THAT(loader.GetErrorDescription("LoaderGood"), AllOf(HasSubstr("(LoadFailed)"), HasSubstr(NativeDefaultPluginDir())));
}

} // namespace
} // namespace Tarvex::Testing
