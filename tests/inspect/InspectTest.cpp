// tarvex-inspect as a user runs it: its output, JSON form and exit status.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <boost/json/src.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace Tarvex::Testing {
namespace {

namespace json = boost::json;

struct Result {
    int status = -1; // exit status, -1 when the inspector itself died
    std::string out;
    std::string err;
};

Result RunInspector(const std::string& arguments, const std::string& environment = {})
{
    const std::string errPath = ::testing::TempDir() + "tarvex-inspect-" + std::to_string(::getpid()) + ".err";
    const std::string command = environment + " '" + TARVEX_INSPECT + "' " + arguments + " 2>'" + errPath + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "popen failed: " << command;
        return {};
    }
    Result result;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.out.append(buffer, count);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath);
    result.err.assign(std::istreambuf_iterator<char>(err), {});
    std::remove(errPath.c_str());
    return result;
}

const std::string FIXTURES = std::string("--plugin-dir '") + INSPECT_FIXTURE_DIR + "' ";

std::vector<std::string> Keys(const json::value& value)
{
    std::vector<std::string> keys;
    for (const auto& entry : value.as_object()) {
        keys.emplace_back(entry.key());
    }
    return keys;
}

std::string Text(const json::value& value)
{
    return json::value_to<std::string>(value);
}

class CrashIsolation : public ::testing::TestWithParam<const char*> {};

TEST_P(CrashIsolation, CrashAndMissingModuleAreReportedAndTheGoodModuleIsStillInspected)
{
    const Result result = RunInspector(FIXTURES + "--json --mode " + GetParam() + " InspectCrash InspectMissing InspectGood");
    EXPECT_EQ(result.status, 1) << result.err;
    const json::value report = json::parse(result.out);
    EXPECT_FALSE(report.at("ok").as_bool());
    const json::array& modules = report.at("modules").as_array();
    ASSERT_EQ(modules.size(), 3u);

    EXPECT_EQ(Text(modules[0].at("outcome")), "Crashed");
    EXPECT_EQ(Text(modules[0].at("error")), "crashed: signal " + std::to_string(SIGABRT) + " while loading InspectCrash through FilterRegistrator (" +
                                                 ::strsignal(SIGABRT) + ")");

    EXPECT_EQ(Text(modules[1].at("outcome")), "LoadFailed");
    EXPECT_NE(Text(modules[1].at("error")).find("InspectMissing"), std::string::npos) << modules[1];
    EXPECT_TRUE(modules[1].at("loadTimeNs").is_null());

    EXPECT_EQ(Text(modules[2].at("outcome")), "Loaded");
    EXPECT_GT(modules[2].at("loadTimeNs").to_number<std::int64_t>(), 0);
    const json::array& registrations = modules[2].at("registrations").as_array();
    ASSERT_EQ(registrations.size(), 3u);
    // The first implementation of a kind is the default, a later one is not.
    EXPECT_EQ(registrations[0], json::parse(R"({"registry":"typed","kind":"Resize","classId":"","implName":"good","default":true})"));
    EXPECT_EQ(registrations[1], json::parse(R"({"registry":"typed","kind":"Resize","classId":"","implName":"good-too","default":false})"));
    EXPECT_EQ(registrations[2], json::parse(R"({"registry":"classId","kind":"RawEx","classId":"fixture.raw","implName":"good","default":true})"));
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashIsolation, ::testing::Values("sync", "async"));

// The words of the output line that starts with first, and the line after it.
std::pair<std::vector<std::string>, std::string> LineOf(const std::string& out, const std::string& first)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> split{std::istream_iterator<std::string>(words), {}};
        if (!split.empty() && split.front() == first) {
            std::string next;
            std::getline(lines, next);
            return {split, next};
        }
    }
    return {};
}

TEST(InspectText, CrashIsNamedUnderItsRowAndTheGoodModuleIsListed)
{
    const Result result = RunInspector(FIXTURES + "InspectCrash InspectGood");
    EXPECT_EQ(result.status, 1);
    const auto [crash, crashDetail] = LineOf(result.out, "InspectCrash");
    EXPECT_EQ(crash, (std::vector<std::string>{"InspectCrash", "FilterRegistrator", "Crashed", "-", "-"})) << result.out;
    EXPECT_TRUE(crashDetail.starts_with("    crashed: signal " + std::to_string(SIGABRT) + " while loading")) << result.out;
    const auto [good, goodDetail] = LineOf(result.out, "InspectGood");
    ASSERT_EQ(good.size(), 7u) << result.out; // name, entry point, outcome, two durations in ms
    EXPECT_EQ(good[2], "Loaded");
    EXPECT_EQ(LineOf(result.out, "Resize").first, (std::vector<std::string>{"Resize", "good", "*,", "good-too"})) << result.out;
}

TEST(InspectJson, KeysAreStable)
{
    const Result result = RunInspector(FIXTURES + "--json --create InspectGood");
    const json::value report = json::parse(result.out);
    EXPECT_EQ(Keys(report), (std::vector<std::string>{"pluginDir", "loadMode", "modules", "creations", "notes", "ok"}));
    const json::value& module = report.at("modules").at(0);
    EXPECT_EQ(Keys(module), (std::vector<std::string>{"module", "entryPoint", "outcome", "loadTimeNs", "registrationTimeNs", "error", "registrations"}));
    EXPECT_EQ(Keys(module.at("registrations").at(0)), (std::vector<std::string>{"registry", "kind", "classId", "implName", "default"}));
    EXPECT_EQ(Keys(report.at("creations").at(0)), (std::vector<std::string>{"registry", "kind", "classId", "ok", "error", "location"}));
    // FilterFactory::Create never loads a module outside its list.
    EXPECT_EQ(report.at("notes").as_array().size(), 1u);
}

TEST(InspectOptions, DisabledModuleIsNotLoadedAndIsNoFailure)
{
    const Result result = RunInspector(FIXTURES + "--json --disable InspectCrash,InspectGood InspectCrash");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(Text(json::parse(result.out).at("modules").at(0).at("outcome")), "Disabled");
}

TEST(InspectOptions, HelpDescribesTheOptions)
{
    const Result result = RunInspector("--help");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: tarvex-inspect")) << result.out;
}

struct BadInvocation {
    const char* environment;
    const char* arguments;
    const char* message;
};

void PrintTo(const BadInvocation& invocation, std::ostream* out)
{
    *out << invocation.environment << (*invocation.environment ? " " : "") << invocation.arguments;
}

class InspectBadInvocation : public ::testing::TestWithParam<BadInvocation> {};

TEST_P(InspectBadInvocation, ExitsWithStatusTwoAndSaysWhy)
{
    const Result result = RunInspector(GetParam().arguments, GetParam().environment);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectBadInvocation,
                         ::testing::Values(BadInvocation{"", "--mode fast", "--mode: expected sync or async, got 'fast'"},
                                           BadInvocation{"", "--plugin-dir", "--plugin-dir needs a value"},
                                           BadInvocation{"", "--plugin-dir /nonexistent/folder", "'/nonexistent/folder' is not a directory"},
                                           BadInvocation{"", "--frobnicate", "unknown option --frobnicate"},
                                           BadInvocation{"", "--disable a,,b", "--disable: expected comma-separated module names"},
                                           BadInvocation{"", "--json=yes", "--json takes no value"},
                                           BadInvocation{"TARVEX_PLUGIN_LOAD_MODE=fast", "", "TARVEX_PLUGIN_LOAD_MODE"}));

// The build tree's default plugin folder holds the sample plugins: together
// they register every typed kind, and every default creation succeeds.
class SamplePlugins : public ::testing::TestWithParam<const char*> {};

TEST_P(SamplePlugins, EveryModuleLoadsAndEveryDefaultCreationSucceeds)
{
    const Result result = RunInspector(std::string("--create --json --mode ") + GetParam(), "env -u TARVEX_PLUGIN_DIR -u TARVEX_DISABLED_PLUGINS");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const json::value report = json::parse(result.out);

    std::vector<std::string> entryPoints;
    for (const json::value& module : report.at("modules").as_array()) {
        entryPoints.push_back(Text(module.at("module")) + " " + Text(module.at("entryPoint")) + " " + Text(module.at("outcome")));
    }
    EXPECT_EQ(entryPoints, (std::vector<std::string>{"FiltersCodec AlgorithmRegistrator Loaded", "FiltersBase FilterRegistrator Loaded",
                                                     "FiltersCodec FilterRegistrator Loaded", "FiltersGpu FilterRegistrator Loaded",
                                                     "FiltersSpeech FilterRegistrator Loaded"}));

    std::set<std::string> typedKinds;
    for (const json::value& creation : report.at("creations").as_array()) {
        EXPECT_TRUE(creation.at("ok").as_bool()) << creation;
        if (Text(creation.at("registry")) == "typed") {
            typedKinds.insert(Text(creation.at("kind")));
        }
    }
    const std::set<std::string> everyKind = {
        "Resize",           "FrameRate",       "Resample",     "AudioHistogram", "AudioMixer",     "AudioVolume",         "AudioFormatter",
        "CutController",    "RepeatController", "SubtitleDrawer", "Orphan",       "ApplyEffectsVideo", "ApplyEffectsAudio", "CRCStreamController",
        "CacheController",  "CropDetector",    "SeekController", "JoinVideo",    "JoinAudio",      "JoinRaw",             "SmartMapVideo",
        "SmartMapAudio",    "RepeatVideo",     "RepeatAudio",  "VolumeDetector", "OverlayStream",  "LosslessDetector"};
    EXPECT_EQ(typedKinds, everyKind);
}

INSTANTIATE_TEST_SUITE_P(Modes, SamplePlugins, ::testing::Values("sync", "async"));

} // namespace
} // namespace Tarvex::Testing
