// GetCallStack: frames in order with their names, hidden functions, other
// threads and modules opened later.
#include "callstack/ModuleCapture.h"
#include "support/Rendezvous.h"

#include <Tarvex/Exception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/config.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace Tarvex::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

BOOST_NOINLINE void CaptureInInternalFunction(std::string& stack)
{
    stack = GetCallStack();
}

TEST(CallStackTest, NamesTheFramesOfTheCallingThreadInOrder)
{
    std::string stack;
    CaptureInInternalFunction(stack);
    const auto inner = stack.find("CaptureInInternalFunction");
    const auto outer = stack.find("TestBody");
    ASSERT_NE(inner, std::string::npos) << stack;
    ASSERT_NE(outer, std::string::npos) << stack;
    EXPECT_LT(inner, outer) << stack;
}

// Each thread captures while the other one is inside its own function, so
// the two stacks exist at the same time. (The two bodies are alike: the file
// is built without identical-code folding.)
BOOST_NOINLINE void CaptureOnFirstThread(Rendezvous& sync, std::string& stack)
{
    sync.ArriveAndWait();
    stack = GetCallStack();
    sync.ArriveAndWait();
}

BOOST_NOINLINE void CaptureOnSecondThread(Rendezvous& sync, std::string& stack)
{
    sync.ArriveAndWait();
    stack = GetCallStack();
    sync.ArriveAndWait();
}

// The main thread waits in here while the two threads capture.
BOOST_NOINLINE void RunBothThreadsFromMainThread(std::string& first, std::string& second)
{
    Rendezvous sync(2);
    std::thread firstThread(CaptureOnFirstThread, std::ref(sync), std::ref(first));
    std::thread secondThread(CaptureOnSecondThread, std::ref(sync), std::ref(second));
    firstThread.join();
    secondThread.join();
}

TEST(CallStackTest, EachThreadSeesOnlyItsOwnFrames)
{
    std::string first;
    std::string second;
    RunBothThreadsFromMainThread(first, second);

    EXPECT_THAT(first, HasSubstr("CaptureOnFirstThread"));
    EXPECT_THAT(second, HasSubstr("CaptureOnSecondThread"));
    for (const std::string* stack : {&first, &second}) {
        const char* other = stack == &first ? "CaptureOnSecondThread" : "CaptureOnFirstThread";
        EXPECT_THAT(*stack, Not(HasSubstr(other)));
        EXPECT_THAT(*stack, Not(HasSubstr("RunBothThreadsFromMainThread")));
        EXPECT_THAT(*stack, Not(HasSubstr("TestBody")));
    }
}

TEST(CallStackTest, NamesFramesOfAModuleOpenedAfterAnEarlierCapture)
{
    ASSERT_FALSE(IsOpen(TARVEX_TEST_LATE_MODULE)) << "the module must not be open yet";
    ASSERT_FALSE(GetCallStack().empty());

    EXPECT_THAT(CaptureInModule(TARVEX_TEST_LATE_MODULE).stack, HasSubstr("CaptureInLateModuleHiddenFunction"));
}

#if defined(TARVEX_TEST_ADJACENT_FUNCTIONS)
extern "C" void TarvexTestEndsWithCall();

// The frame of a call that is its function's last instruction names that
// function, not the one whose first byte its return address is.
TEST(CallStackTest, NamesTheFunctionThatEndsWithTheCall)
{
    try {
        TarvexTestEndsWithCall();
        FAIL() << "nothing was thrown";
    } catch (const std::string& stack) {
        EXPECT_THAT(stack, HasSubstr("#1 TarvexTestEndsWithCall "));
        EXPECT_THAT(stack, Not(HasSubstr("TarvexTestFollowsTheCall")));
    }
}
#endif

// Without a symbol table only exported functions have names: the hidden one must stay
// unnamed rather than take the name of the exported function before it.
TEST(CallStackTest, NamesTheExportedFramesOfAModuleWithoutSymbolTable)
{
    const std::string stack = CaptureInModule(TARVEX_TEST_STRIPPED_MODULE).stack;
    EXPECT_THAT(stack, HasSubstr("#0 ?? ("));
    EXPECT_THAT(stack, HasSubstr("#1 CaptureInLateModule ("));
    EXPECT_THAT(stack, Not(HasSubstr("CaptureInLateModuleHiddenFunction")));
}

// Every system writes frames by one rule: after "#N ", at most 1,024 bytes of
// printable ASCII, "…" included. A function name too long for that is cut
// with "…", and the bytes of a module file name that are not printable
// ASCII (UTF-8 too) are written as \xNN.
TEST(CallStackTest, WritesEveryFrameAsBoundedPrintableAscii)
{
    const TempFolder folder("tarvex-callstack-text");
    const std::filesystem::path renamed = folder.Path() / (u8"M\u00f6dule" + std::filesystem::path(TARVEX_TEST_LATE_MODULE).extension().u8string());
    std::filesystem::copy_file(TARVEX_TEST_LATE_MODULE, renamed);
    const struct {
        const char* what;
        std::filesystem::path module;
        std::string shown; // in the capturing frame
        bool cut;          // the capturing frame's function name
    } cases[] = {
        {"a function name too long", TARVEX_TEST_LONG_NAME_MODULE, "CaptureInLongLong", true},
        {"a module name in UTF-8", renamed, "(M\\xc3\\xb6dule.", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::istringstream stack(CaptureInModule(test.module, /*close=*/true).stack);
        std::vector<std::string> lines;
        for (std::string line; std::getline(stack, line);) {
            lines.push_back(line);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_THAT(lines[0], HasSubstr(test.shown));
        EXPECT_EQ(lines[0].find("…") != std::string::npos, test.cut) << lines[0];
        for (const std::string& line : lines) {
            std::string text = line.substr(line.find(' ') + 1);
            EXPECT_LE(text.size(), 1024u) << line.substr(0, 200);
            for (std::string::size_type cut; (cut = text.find("…")) != std::string::npos;) {
                text.erase(cut, std::string_view("…").size());
            }
            EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << line.substr(0, 200);
        }
    }
}

// Frames of a module loaded where a closed one was, at the same addresses,
// carry the new module's names, not those kept from the closed one.
TEST(CallStackTest, NamesFramesOfAModuleLoadedWhereAClosedOneWas)
{
    const ModuleCapture first = CaptureInModule(TARVEX_TEST_FIRST_SWAPPED_MODULE, /*close=*/true);
    EXPECT_THAT(first.stack, HasSubstr("CaptureInFirstBuild"));
    ASSERT_FALSE(IsOpen(TARVEX_TEST_FIRST_SWAPPED_MODULE)) << "the first module must be unloaded";

    // Two captures in the other module: the first describes its frames, the
    // second finds them kept.
    const ModuleCapture other = CaptureInModule(TARVEX_TEST_OTHER_SWAPPED_MODULE);
    const ModuleCapture again = CaptureInModule(TARVEX_TEST_OTHER_SWAPPED_MODULE, /*close=*/true);
    CloseModule(TARVEX_TEST_OTHER_SWAPPED_MODULE);
    if (other.base != first.base) {
        GTEST_SKIP() << "the other module was not loaded where the first one was";
    }
    for (const ModuleCapture* capture : {&other, &again}) {
        EXPECT_THAT(capture->stack, HasSubstr("CaptureInOtherBuild"));
        EXPECT_THAT(capture->stack, Not(HasSubstr("CaptureInFirstBuild")));
    }
}

#if !defined(_WIN32)
// A module file written over in place keeps its inode: the module loaded from
// it where the closed one was is told apart by its build id.
TEST(CallStackTest, NamesFramesOfAModuleWrittenOverInPlace)
{
    const TempFolder folder("tarvex-callstack-test");
    const std::string file = (folder.Path() / "WrittenOver.so").string();
    std::filesystem::copy_file(TARVEX_TEST_FIRST_SWAPPED_MODULE, file);
    const ModuleCapture first = CaptureInModule(file.c_str(), /*close=*/true);
    EXPECT_THAT(first.stack, HasSubstr("CaptureInFirstBuild"));
    ASSERT_FALSE(IsOpen(file.c_str())) << "the first module must be unloaded";

    const auto inode = [&file] {
        struct stat status {};
        return stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const ino_t before = inode();
    {
        std::ifstream other(TARVEX_TEST_OTHER_SWAPPED_MODULE, std::ios::binary);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << other.rdbuf();
    }
    ASSERT_EQ(inode(), before) << "the file must be written over, not replaced";
    const ModuleCapture other = CaptureInModule(file.c_str(), /*close=*/true);
    if (other.base != first.base) {
        GTEST_SKIP() << "the other module was not loaded where the first one was";
    }
    EXPECT_THAT(other.stack, HasSubstr("CaptureInOtherBuild"));
    EXPECT_THAT(other.stack, Not(HasSubstr("CaptureInFirstBuild")));
}

// Stacks captured while another thread opens and closes a module. The module
// being opened holds none of the stack's calls, and the file name that the
// system loader is still writing for it must not be read. (ThreadSanitizer
// sees that read only when the name's length is a multiple of 8, so the module
// is opened through a copy whose path has such a length.)
TEST(CallStackTest, CapturesWhileAnotherThreadOpensAndClosesAModule)
{
    const TempFolder folder("tarvex-callstack-test");
    std::string file = (folder.Path() / "OpenedAndClosed").string();
    file.append((8 - (file.size() + 3) % 8) % 8, 'x').append(".so");
    std::filesystem::copy_file(TARVEX_TEST_STRIPPED_MODULE, file, std::filesystem::copy_options::overwrite_existing);

    std::atomic<bool> done{false};
    std::thread opener([&done, &file] {
        for (int round = 0; round < 200; ++round) {
            if (void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                dlclose(module);
            }
        }
        done = true;
    });
    do {
        std::string stack;
        CaptureInInternalFunction(stack);
        EXPECT_THAT(stack, HasSubstr("CaptureInInternalFunction"));
    } while (!done);
    opener.join();
}

// Children forked while other threads describe new frames without pause: the
// first capture in each child names its frames and returns.
TEST(CallStackTest, CapturesInAChildForkedWhileOtherThreadsCapture)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator keeps its lock across fork: a child of a process whose threads allocate may hang in malloc";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator (GCC 12) does not take its locks across fork: a child of a process whose threads allocate may hang in operator new";
#endif
    const TempFolder folder("tarvex-callstack-test");
    std::atomic<bool> done{false};
    // The system loader's own lock is not reset in a child: the test forks
    // only while none of its threads opens or closes a module.
    std::shared_mutex loading;
    std::vector<std::thread> capturers;
    for (int thread = 0; thread < 4; ++thread) {
        const std::string copy = (folder.Path() / ("libCapturedIn" + std::to_string(thread) + ".so")).string();
        std::filesystem::copy_file(TARVEX_TEST_LATE_MODULE, copy);
        // Each capture meets a module just opened, whose frames are new.
        capturers.emplace_back([&done, &loading, copy] {
            using Capture = void (*)(std::string&);
            while (!done) {
                void* module = nullptr;
                {
                    const std::shared_lock lock(loading);
                    module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
                }
                ASSERT_NE(module, nullptr) << dlerror();
                std::string stack;
                reinterpret_cast<Capture>(dlsym(module, "CaptureInLateModule"))(stack);
                const std::shared_lock lock(loading);
                dlclose(module);
            }
        });
    }
    for (int child = 0; child < 20; ++child) {
        std::unique_lock lock(loading);
        const pid_t pid = fork();
        lock.unlock();
        if (pid == 0) {
            std::string stack;
            CaptureInInternalFunction(stack);
            _exit(stack.find("CaptureInInternalFunction") != std::string::npos ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        // A child that hangs is ended after a bound far above any capture's time.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the capture in child " << child << " did not return";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child << " ended with status " << status;
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    done = true;
    for (std::thread& capturer : capturers) {
        capturer.join();
    }
}

// Whether the line of a frame, "#N text", names no function.
bool Unnamed(const std::string& line)
{
    return line.find(' ') != std::string::npos && line.compare(line.find(' ') + 1, 2, "??") == 0;
}

// Captures through a module that stays loaded while another thread opens and
// closes an unrelated one without pause: every frame of the staying module
// and of the test program keeps its name in every capture.
TEST(CallStackTest, NamesEveryFrameOfModulesThatStayWhileAnotherUnloads)
{
    const TempFolder folder("tarvex-callstack-test");
    const std::string staying = (folder.Path() / "libStaying.so").string();
    const std::string unrelated = (folder.Path() / "libUnrelated.so").string();
    std::filesystem::copy_file(TARVEX_TEST_LATE_MODULE, staying);
    std::filesystem::copy_file(TARVEX_TEST_STRIPPED_MODULE, unrelated);
    void* module = dlopen(staying.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto captureUnder = reinterpret_cast<void (*)(int, std::string&)>(dlsym(module, "CaptureInLateModuleUnder"));
    ASSERT_NE(captureUnder, nullptr);

    std::atomic<int> unloads{0};
    std::atomic<bool> done{false};
    std::thread unloader([&] {
        while (!done) {
            if (void* other = dlopen(unrelated.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                dlclose(other);
            }
            ++unloads;
        }
    });
    // Each capture waits for an unload after its one before, so that every
    // capture meets a changed set of modules.
    std::vector<std::thread> capturers;
    for (int thread = 0; thread < 4; ++thread) {
        capturers.emplace_back([&] {
            for (int capture = 0; capture < 50; ++capture) {
                for (const int seen = unloads; unloads == seen;) {
                    std::this_thread::yield();
                }
                std::string stack;
                captureUnder(3, stack);
                std::istringstream lines(stack);
                int named = 0;
                for (std::string line; std::getline(lines, line);) {
                    if (line.find("(libStaying.so+") != std::string::npos) {
                        EXPECT_FALSE(Unnamed(line)) << "capture " << capture << ":\n" << stack;
                        ++named;
                    }
                }
                EXPECT_GE(named, 3) << stack;
            }
        });
    }
    for (std::thread& capturer : capturers) {
        capturer.join();
    }
    done = true;
    unloader.join();
    dlclose(module);
}
#endif

} // namespace
} // namespace Tarvex::Testing
