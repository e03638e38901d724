// GetCallStack when a loaded module's file is no longer what the process
// mapped: a FIFO in its place, a newer build moved over it, or the file cut
// short and restored while frames are named from it.
#include "callstack/ModuleCapture.h"
#include "support/Watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <elf.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

// A copy of the fixture module, opened; the test then does what it likes
// with the file on disk.
class LoadedCopy {
public:
    LoadedCopy(const TempFolder& folder, const char* fixture, const std::string& name)
        : m_file((folder.Path() / name).string())
    {
        std::filesystem::copy_file(fixture, m_file);
        m_module = dlopen(m_file.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_module, nullptr) << dlerror();
    }
    LoadedCopy(const LoadedCopy&) = delete;
    LoadedCopy& operator=(const LoadedCopy&) = delete;
    ~LoadedCopy()
    {
        if (m_module != nullptr) {
            dlclose(m_module);
        }
    }

    const std::string& File() const { return m_file; }

    // The stack captured by the module's hidden function.
    std::string Capture() const { return CaptureInModule(m_file.c_str()).stack; }

private:
    std::string m_file;
    void* m_module = nullptr;
};

TEST(ModuleFileTest, LeavesFramesUnnamedWhenAFifoTookTheModulesPlace)
{
    const TempFolder folder("tarvex-module-file");
    const LoadedCopy module(folder, TARVEX_TEST_LATE_MODULE, "libFifoInPlace.so");
    std::filesystem::remove(module.File());
    ASSERT_EQ(mkfifo(module.File().c_str(), 0600), 0);

    const Watchdog watchdog(std::chrono::seconds(20), "a capture through a module whose file is a FIFO");
    const std::string stack = module.Capture();
    EXPECT_THAT(stack, HasSubstr("#0 ?? (libFifoInPlace.so+0x"));
}

// cp new.so tmp && mv tmp lib.so, as a package upgrade does, while the old
// build is loaded: the new file's names fit the old addresses but are wrong.
TEST(ModuleFileTest, LeavesFramesUnnamedWhenANewerBuildReplacedTheModule)
{
    const TempFolder folder("tarvex-module-file");
    const LoadedCopy module(folder, TARVEX_TEST_FIRST_SWAPPED_MODULE, "libReplaced.so");
    const std::filesystem::path newer = folder.Path() / "libReplaced.so.new";
    std::filesystem::copy_file(TARVEX_TEST_OTHER_SWAPPED_MODULE, newer);
    std::filesystem::rename(newer, module.File());

    const std::string stack = module.Capture();
    EXPECT_THAT(stack, HasSubstr("#0 ?? (libReplaced.so+0x"));
    EXPECT_THAT(stack, Not(HasSubstr("CaptureInOtherBuild")));
}

// A module whose debug information points to an alternate file, as dwz
// writes it, here a FIFO: its frames keep their names, without lines, and the
// capture never opens the FIFO.
TEST(ModuleFileTest, NamesFramesWithoutLinesWhenTheLinesNeedAnAlternateDebugFile)
{
    const TempFolder folder("tarvex-module-file");
    const std::string plain = CaptureInModule(TARVEX_TEST_LATE_MODULE, /*close=*/true).stack;
    if (plain.substr(0, plain.find('\n')).find(" at ") == std::string::npos) {
        GTEST_SKIP() << "the fixture module has no line information";
    }
    const std::filesystem::path alternate = folder.Path() / "alternate.debug";
    ASSERT_EQ(mkfifo(alternate.c_str(), 0600), 0);
    // The section: the alternate file's name, then its build id.
    const std::filesystem::path link = folder.Path() / "altlink";
    std::ofstream(link, std::ios::binary) << alternate.string() << '\0' << std::string(20, '\x5a');
    const std::filesystem::path file = folder.Path() / "libAlternateDebugFile.so";
    const std::string command = "objcopy --add-section .gnu_debugaltlink='" + link.string() + "' '" + TARVEX_TEST_LATE_MODULE + "' '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const Watchdog watchdog(std::chrono::seconds(20), "a capture through a module whose alternate debug file is a FIFO");
    const std::string stack = CaptureInModule(file.c_str(), /*close=*/true).stack;
    const std::string first = stack.substr(0, stack.find('\n'));
    EXPECT_THAT(first, HasSubstr("#0 (anonymous namespace)::CaptureInLateModuleHiddenFunction"));
    EXPECT_THAT(first, Not(HasSubstr(" at ")));
}

// End of the module file's loaded part: cutting the file there leaves the
// process's own mapping of the module usable.
std::uintmax_t LoadedEnd(const std::vector<char>& bytes)
{
    Elf64_Ehdr header;
    std::copy_n(bytes.begin(), sizeof(header), reinterpret_cast<char*>(&header));
    std::uintmax_t end = 0;
    for (int index = 0; index < header.e_phnum; ++index) {
        Elf64_Phdr segment;
        std::copy_n(bytes.begin() + static_cast<long>(header.e_phoff + index * sizeof(segment)), sizeof(segment), reinterpret_cast<char*>(&segment));
        if (segment.p_type == PT_LOAD) {
            end = std::max<std::uintmax_t>(end, segment.p_offset + segment.p_filesz);
        }
    }
    return end;
}

// The innermost frame while the file shrinks and grows: the function's name
// (an optimiser's copy names its clone) or "??", then its file and line or
// nothing, then the module and offset.
const char* const kInnermostFrame = R"(#0 (\(anonymous namespace\)::CaptureInLateModuleHiddenFunction\([^()]*\)( \[clone [.a-z0-9]+\])?|\?\?))"
                                    R"(( at [^ ]*tests/callstack/fixtures/LateModule\.cpp:[0-9]+)? \(libShrinking\.so\+0x[0-9a-f]+\))";

// The file is cut to its loaded part and restored in place, over and over,
// while frames are named from it; a module closed before each capture
// empties the texts kept from the one before.
TEST(ModuleFileTest, NamesFramesSafelyWhileTheModuleFileShrinksAndGrows)
{
    const TempFolder folder("tarvex-module-file");
    const LoadedCopy module(folder, TARVEX_TEST_LATE_MODULE, "libShrinking.so");
    std::ifstream in(module.File(), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::uintmax_t loadedEnd = LoadedEnd(bytes);
    ASSERT_LT(loadedEnd, bytes.size());
    const std::string closed = (folder.Path() / "libClosedBeforeEachCapture.so").string();
    std::filesystem::copy_file(TARVEX_TEST_STRIPPED_MODULE, closed);

    std::atomic<bool> done{false};
    std::thread cutter([&] {
        const int fd = open(module.File().c_str(), O_WRONLY | O_CLOEXEC);
        while (!done) {
            EXPECT_EQ(ftruncate(fd, static_cast<off_t>(loadedEnd)), 0);
            const std::size_t rest = bytes.size() - loadedEnd;
            EXPECT_EQ(pwrite(fd, bytes.data() + loadedEnd, rest, static_cast<off_t>(loadedEnd)), static_cast<ssize_t>(rest));
        }
        close(fd);
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        CaptureInModule(closed.c_str(), /*close=*/true);
        const std::string stack = module.Capture();
        // The name and the line are read at different moments: each is either
        // right or missing, whichever the file's length allowed at the time.
        EXPECT_THAT(stack.substr(0, stack.find('\n')), testing::MatchesRegex(kInnermostFrame)) << stack;
    }
    done = true;
    cutter.join();
}

} // namespace
} // namespace Tarvex::Testing
