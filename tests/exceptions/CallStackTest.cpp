// GetCallStack: frames in order with their names, hidden functions, other
// threads and modules opened later.
#include "support/Rendezvous.h"

#include <Tarvex/Exception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/config.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Tarvex::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

BOOST_NOINLINE void CaptureInInternalFunction(std::string& stack)
{
    // The returned string is still to be moved into the argument after the call, so the call is no
    // tail call and this function's frame is on the stack during the capture.
    stack = GetCallStack();
}

TEST(CallStackTest, NamesTheFramesOfTheCallingThreadInOrder)
{
    std::string stack;
    CaptureInInternalFunction(stack);
    // Frames are listed from the innermost outwards, so the callee's name must come at a smaller
    // position in the text than TestBody, the method into which gtest puts the body of a test.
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
    // The first meeting holds each thread until both are inside their functions, the second until
    // both have captured. Both functions must make the same number of calls, or one thread would
    // wait for a partner that never comes.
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
    // The threads use this local object and the caller's strings by reference, as std::thread
    // would otherwise copy its arguments. Both joins must therefore come before the function
    // returns; they also make the strings complete before the test reads them.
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
        // Comparing addresses tells which of the two stacks is at hand, and so which thread's
        // function must be absent from it.
        const char* other = stack == &first ? "CaptureOnSecondThread" : "CaptureOnFirstThread";
        EXPECT_THAT(*stack, Not(HasSubstr(other)));
        // This function and TestBody are on the main thread's stack during both captures, so
        // either name would show that frames of another thread had been mixed in.
        EXPECT_THAT(*stack, Not(HasSubstr("RunBothThreadsFromMainThread")));
        EXPECT_THAT(*stack, Not(HasSubstr("TestBody")));
    }
}

using LateCapture = void (*)(std::string&);

#if defined(_WIN32)
bool IsOpen(const std::filesystem::path& module)
{
    return GetModuleHandleW(module.c_str()) != nullptr;
}

LateCapture OpenLateCapture(const std::filesystem::path& module)
{
    const HMODULE handle = LoadLibraryW(module.c_str());
    return handle ? reinterpret_cast<LateCapture>(reinterpret_cast<void*>(GetProcAddress(handle, "CaptureInLateModule"))) : nullptr;
}
#else
bool IsOpen(const std::filesystem::path& module)
{
    return dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

LateCapture OpenLateCapture(const std::filesystem::path& module)
{
    // The handle is not closed again, so the returned function stays callable. A null result
    // stands for a module that did not open as well as for a missing export.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<LateCapture>(dlsym(handle, "CaptureInLateModule")) : nullptr;
}
#endif

TEST(CallStackTest, NamesFramesOfAModuleOpenedAfterAnEarlierCapture)
{
    const std::filesystem::path module = std::filesystem::path(TARVEX_TEST_LATE_MODULE).make_preferred();
    ASSERT_FALSE(IsOpen(module)) << "the module must not be open yet";
    // This capture has to come before the module is opened: anything GetCallStack might keep about
    // the loaded modules then dates from a time without this one, and the second capture must name
    // its frames all the same.
    ASSERT_FALSE(GetCallStack().empty());

    const LateCapture capture = OpenLateCapture(module);
    ASSERT_NE(capture, nullptr) << "cannot open " << module;

    std::string stack;
    capture(stack);
    EXPECT_THAT(stack, HasSubstr("CaptureInLateModuleHiddenFunction"));
}

} // namespace
} // namespace Tarvex::Testing
