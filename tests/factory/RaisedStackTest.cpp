// The call stack a raised exception carries names the module's own frames:
// the function that raised and the operation the client called, each with
// the module and the offset in it.

#include "FactoryTestSupport.h"

#include <functional>
#include <sstream>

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
    std::istringstream lines(stack);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const auto module = line.rfind(" (");
        const auto offset = line.rfind("+0x");
        if (!line.starts_with('#') || space == std::string::npos || module == std::string::npos || offset == std::string::npos ||
            offset < module || !line.ends_with(')')) {
            continue;
        }
        const std::string file = line.substr(module + 2, offset - module - 2);
        const std::string hex = line.substr(offset + 3, line.size() - offset - 4);
        const bool factory = file.starts_with("libTarvexFilterFactory.") || file.starts_with("TarvexFilterFactory.");
        if (factory && !hex.empty() && hex.find_first_not_of("0123456789abcdef") == std::string::npos &&
            line.substr(space + 1, module - space - 1).find(function) != std::string::npos) {
            return std::stoi(line.substr(1, space - 1));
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
