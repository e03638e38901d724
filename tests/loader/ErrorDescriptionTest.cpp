// GetErrorDescription tells what became of a load from what the load saw:
// it opens, runs and unloads nothing, so a module put in place after the
// failed load stays unopened, and the text stays that of the load.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

namespace Tarvex::Testing {
namespace {

using Core::Details::PluginState;
using testing::HasSubstr;
using testing::Not;

namespace fs = std::filesystem;

struct FailedFile {
    std::string label;
    std::function<void(const fs::path&)> make; // the module file as the load finds it
    std::string reason;                        // what the description says of it
    friend void PrintTo(const FailedFile& failed, std::ostream* out) { *out << failed.label; }
};

// A folder of its own: the load fails there, then LoaderMarksLater, whose
// static initialiser leaves a marker file, is copied onto the file tried.
class ErrorDescriptionTest : public LoaderTest, public testing::WithParamInterface<FailedFile> {
protected:
    ErrorDescriptionTest()
    {
        std::string name = NewGroupName();
        std::replace(name.begin(), name.end(), '/', '-');
        m_folder = fs::temp_directory_path() / ("tarvex-description-" + name);
        fs::create_directories(m_folder);
        loader.SetPluginDir(ioPath(m_folder));
        fs::remove(marker);
    }

    ~ErrorDescriptionTest() override
    {
        std::error_code ignored; // a module loaded from the folder may keep its file
        fs::remove_all(m_folder, ignored);
    }

    fs::path File(const std::string& name) const { return m_folder / Core::GetPlatformModuleName(ioPath(name)).native(); }

    const fs::path marker{LOADER_LATER_MARKER_FILE};

private:
    fs::path m_folder;
};

TEST_P(ErrorDescriptionTest, DescribesTheFailedLoadWithoutOpeningTheFileNowThere)
{
    GetParam().make(File("LoaderDescribed"));
    LoadPlugins({"LoaderDescribed"});
    ASSERT_EQ(loader.GetPluginState("LoaderDescribed"), PluginState::LoadFailed);

    // Renamed into place: a module that stayed loaded keeps its own file.
    fs::copy_file(FixtureFile("LoaderMarksLater").native(), File("LoaderMarksLater"));
    fs::rename(File("LoaderMarksLater"), File("LoaderDescribed"));
    const std::string description = loader.GetErrorDescription("LoaderDescribed");
    EXPECT_THAT(description, HasSubstr("(LoadFailed)"));
    EXPECT_THAT(description, HasSubstr(File("LoaderDescribed").string()));
    EXPECT_THAT(description, HasSubstr(GetParam().reason));
    EXPECT_THAT(description, Not(HasSubstr("loads now")));
    EXPECT_FALSE(fs::exists(marker)) << "the module put in place was opened";
    EXPECT_EQ(loader.GetErrorDescription("LoaderDescribed"), description);
}

INSTANTIATE_TEST_SUITE_P(Files, ErrorDescriptionTest,
                         testing::Values(FailedFile{"Missing", [](const fs::path&) {}, "is missing"},
                                         FailedFile{"NotALibrary", [](const fs::path& file) { std::ofstream(file) << "plain text\n"; },
                                                    "is not a loadable library: "},
                                         FailedFile{"NoEntryPoint",
                                                    [](const fs::path& file) { fs::copy_file(FixtureFile("LoaderNoEntry").native(), file); },
                                                    "lacks the entry point \"FilterRegistrator\""}),
                         [](const auto& info) { return info.param.label; });

} // namespace
} // namespace Tarvex::Testing
