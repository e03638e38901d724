// GetCallStack: frames in order with their names, hidden functions, other
// threads and modules opened later.
#include <Tarvex/Exception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/config.hpp>

#include <barrier>
#include <functional>
#include <string>
#include <thread>

#if defined(TARVEX_TEST_LATE_MODULE)
#include <dlfcn.h>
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
BOOST_NOINLINE void CaptureOnFirstThread(std::barrier<>& sync, std::string& stack)
{
    sync.arrive_and_wait();
    stack = GetCallStack();
    sync.arrive_and_wait();
}

BOOST_NOINLINE void CaptureOnSecondThread(std::barrier<>& sync, std::string& stack)
{
    sync.arrive_and_wait();
    stack = GetCallStack();
    sync.arrive_and_wait();
}

// The main thread waits in here while the two threads capture.
BOOST_NOINLINE void RunBothThreadsFromMainThread(std::string& first, std::string& second)
{
    std::barrier<> sync(2);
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

#if defined(TARVEX_TEST_LATE_MODULE)
TEST(CallStackTest, NamesFramesOfAModuleOpenedAfterAnEarlierCapture)
{
    ASSERT_EQ(dlopen(TARVEX_TEST_LATE_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module must not be open yet";
    ASSERT_FALSE(GetCallStack().empty());

    void* module = dlopen(TARVEX_TEST_LATE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Capture = void (*)(std::string&);
    const auto capture = reinterpret_cast<Capture>(dlsym(module, "CaptureInLateModule"));
    ASSERT_NE(capture, nullptr) << dlerror();

    std::string stack;
    capture(stack);
    EXPECT_THAT(stack, HasSubstr("CaptureInLateModuleHiddenFunction"));
}
#endif

} // namespace
} // namespace Tarvex::Testing
