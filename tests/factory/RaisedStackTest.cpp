// The call stack a raised exception carries names the module's own frames:
// the function that raised and the operation the client called, each with
// the module and the offset in it.

#include "FactoryTestSupport.h"

#include <functional>
#include <regex>

namespace Tarvex::Testing {
namespace {

struct Failure {
    const char* name;
    std::function<void()> call;
    // The operation the client called and the function inside the module
    // that raised, outermost first.
    const char* operation;
    const char* raiser;
};

void PrintTo(const Failure& failure, std::ostream* out)
{
    *out << failure.name;
}

void MissTypedLookup()
{
    UsePlugins("none", PluginLoader::LoadMode::Synchronous);
    const Host host;
    host.Create()->CreateFilterResize(host.video, "Missing");
}

void MissAudioFormatter()
{
    UsePlugins("none", PluginLoader::LoadMode::Synchronous);
    AlgorithmFactory::Create()->CreateAudioFormatter();
}

void LoadMissingModule()
{
    UsePlugins("probe", PluginLoader::LoadMode::Synchronous);
    FilterFactory::TryToLoadModule("Missing");
}

const Failure kFailures[] = {
    {"TypedLookupMiss", MissTypedLookup, "FilterFactory::CreateFilterResize(", "Proc::Get<"},
    {"AudioFormatterMiss", MissAudioFormatter, "AlgorithmFactory::CreateAudioFormatter(", "Proc::Raised<"},
    {"ModuleThatCannotLoad", LoadMissingModule, "FilterFactory::TryToLoadModule(", "Proc::Raised<"},
};

class RaisedStackTest : public testing::TestWithParam<Failure> {};

std::string StackRaisedBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const boost::exception& error) {
        const std::string* stack = boost::get_error_info<ErrorCallStack>(error);
        return stack ? *stack : "<no call stack>";
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

// Number of the frame "#N function... (module+0xoffset)" of the module's
// own file whose function contains the text, or -1.
int FrameOf(const std::string& stack, const std::string& function)
{
    static const std::regex frame(R"(#(\d+) ([^\n]*) \((lib)?TarvexFilterFactory[^ +]*\.(dll|so[.0-9]*)\+0x[0-9a-f]+\)\n)");
    for (std::sregex_iterator match(stack.begin(), stack.end(), frame), end; match != end; ++match) {
        if ((*match)[2].str().find(function) != std::string::npos) {
            return std::stoi((*match)[1].str());
        }
    }
    return -1;
}

TEST_P(RaisedStackTest, NamesTheRaisingFunctionAndTheOperationInTheModule)
{
    const std::string stack = StackRaisedBy(GetParam().call);
    const int raiser = FrameOf(stack, GetParam().raiser);
    const int operation = FrameOf(stack, GetParam().operation);
    EXPECT_GE(raiser, 0) << stack;
    EXPECT_GT(operation, raiser) << stack;
}

INSTANTIATE_TEST_SUITE_P(Failures, RaisedStackTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvex::Testing
