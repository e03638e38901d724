// Module files that are no regular files (a FIFO, a socket, a device), named
// directly or through a link: each is LoadFailed with that reason, listed or
// extra, in either load mode, and nothing waits on it (a FIFO's open blocks
// until a writer comes).
#include "LoaderFixture.h"

#include "support/Watchdog.h"

#include <Tarvex/Core/DyLib.h>

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <tuple>

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::PluginState;
using testing::HasSubstr;

namespace fs = std::filesystem;

void MakeFifo(const fs::path& file)
{
    if (::mkfifo(file.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo " + file.string() + ": " + std::strerror(errno));
    }
}

void MakeSocket(const fs::path& file)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.native().size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path too long: " + file.string());
    }
    std::strcpy(address.sun_path, file.c_str());
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = descriptor >= 0 && ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    if (!bound) {
        throw std::runtime_error("bind " + file.string() + ": " + std::strerror(errno));
    }
}

void LinkToDevice(const fs::path& file)
{
    fs::create_symlink("/dev/null", file);
}

struct SpecialFile {
    std::string label;
    std::function<void(const fs::path&)> make;
    std::string kind; // as the refusal names it
    friend void PrintTo(const SpecialFile& special, std::ostream* out) { *out << special.label; }
};

// A folder of its own (short: a socket's path is limited) holding the special
// file as LoaderSpecial and a link to it as LoaderSpecialLink.
class SpecialFileTest : public LoaderTest, public testing::WithParamInterface<std::tuple<SpecialFile, PluginLoader::LoadMode>> {
protected:
    SpecialFileTest() : m_folder(fs::temp_directory_path() / ("tarvex-special-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count)))
    {
        // A folder of the same name may be left by an ended process of the same id.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        std::get<0>(GetParam()).make(m_folder / Core::GetPlatformModuleName(ioPath("LoaderSpecial")).native());
        fs::create_symlink(Core::GetPlatformModuleName(ioPath("LoaderSpecial")).native(),
                           m_folder / Core::GetPlatformModuleName(ioPath("LoaderSpecialLink")).native());
        loader.SetPluginDir(ioPath(m_folder));
        loader.SetLoadMode(std::get<1>(GetParam()));
    }

    ~SpecialFileTest() override { fs::remove_all(m_folder); }

private:
    static inline int s_count = 0;
    fs::path m_folder;
};

TEST_P(SpecialFileTest, IsLoadFailedWithoutBeingOpened)
{
    const SpecialFile& special = std::get<0>(GetParam());
    const Watchdog watchdog(std::chrono::seconds(20), "loading " + special.label);
    loader.SetExtraPlugins({"LoaderSpecialLink"});
    loader.LoadPluginsAndExtra<Proc::IFilterFactoryRegistrator>({"LoaderSpecial"}, "FilterRegistrator", &registrator);
    for (const char* name : {"LoaderSpecial", "LoaderSpecialLink"}) {
        EXPECT_EQ(loader.GetPluginState(name), PluginState::LoadFailed) << name;
        EXPECT_THAT(loader.GetErrorDescription(name), HasSubstr("is not a regular file but " + special.kind)) << name;
        EXPECT_THAT(log.Texts(), testing::Contains(std::string(name) + " loading failed ")) << name;
    }
    EXPECT_THAT(log.Texts(), testing::Contains("ErrorDescription: it is not a regular file but " + special.kind));
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialFileTest,
                         testing::Combine(testing::Values(SpecialFile{"Fifo", MakeFifo, "a FIFO"}, SpecialFile{"Socket", MakeSocket, "a socket"},
                                                          SpecialFile{"Device", LinkToDevice, "a character device"}),
                                          testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous)),
                         [](const auto& info) {
                             return std::get<0>(info.param).label +
                                    (std::get<1>(info.param) == PluginLoader::LoadMode::Synchronous ? "_Synchronous" : "_Asynchronous");
                         });

// The check follows links: a link to a module is that module.
TEST_F(LoaderTest, ALinkToAModuleLoads)
{
    const fs::path folder = fs::temp_directory_path() / ("tarvex-link-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::create_symlink(FixtureFile("LoaderGood").native(), folder / Core::GetPlatformModuleName(ioPath("LoaderLinked")).native());
    loader.SetPluginDir(ioPath(folder));
    LoadPlugins({"LoaderLinked"});
    EXPECT_EQ(loader.GetPluginState("LoaderLinked"), PluginState::Loaded);
    fs::remove_all(folder);
}

#if defined(TARVEX_ELF)
// A module opened and detached stays loaded, and opening it again by the same
// path hands it out without touching the file: not even a FIFO put in the
// file's place since is opened, checked or waited on.
TEST(DyLibTest, AKeptModuleOpensAgainByItsPathWhateverTheFileIsNow)
{
    const fs::path folder = fs::temp_directory_path() / ("tarvex-kept-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / Core::GetPlatformModuleName(ioPath("LoaderKept")).native();
    fs::copy_file(FixtureFile("LoaderGood").native(), file);
    {
        Core::DyLib first;
        ASSERT_TRUE(first.Open(ioPath(file))) << first.GetErrorDescription();
        first.Detach();
    }
    fs::remove(file);
    MakeFifo(file);

    Core::DyLib again;
    bool opened = false;
    {
        const Watchdog watchdog(std::chrono::seconds(20), "opening a kept module again");
        opened = again.Open(ioPath(file));
    }
    fs::remove_all(folder);
    EXPECT_TRUE(opened) << again.GetErrorDescription();
    EXPECT_NE(again.GetProc("FilterRegistrator"), nullptr) << again.GetErrorDescription();
}
#endif

} // namespace
} // namespace Tarvex::Testing
