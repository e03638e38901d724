// The inspector's default marker against a real factory: over the sample
// plugins and an extra module that registers Resize too, the implementation
// it marks is the one FilterFactory creates for ImplNames::DEFAULT, in both
// load modes.
#include "InspectRunner.h"

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

namespace json = boost::json;

namespace Tarvex::Testing {
namespace {

using namespace Tarvex::Proc;
using Core::PluginLoader;

// Overrides the format and nothing else, which is enough to instantiate it. Both creations of a
// round take the same object as their input, so a difference between them cannot come from the
// source.
class Camera final : public RefCounted<IStreamVideo> {
public:
    VideoFormat GetVideoFormat() const override { return {1280, 720, 25.0}; }
};

// A folder of its own with copies of the sample plugins and of InspectEcho.
std::filesystem::path PluginFolder(const std::string& mode)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("inspect-agreement-" + mode);
    // The folder's name is fixed for each mode, so an earlier run may have left files in it. They
    // have to go: copy_file without options throws when its target exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path samples = Core::GetLibraryPath(Core::SysPaths::ModuleFolder).native();
    for (const std::string& name : FilterFactory::GetPluginList()) {
        std::filesystem::copy_file(samples / ModuleFile(name), folder / ModuleFile(name));
    }
    // The extra module is not in the factory's plugin list, so the loop above does not copy it.
    std::filesystem::copy_file(std::filesystem::path(INSPECT_FIXTURE_DIR) / ModuleFile("InspectEcho"), folder / ModuleFile("InspectEcho"));
    return folder;
}

// The implementation name of the Resize registration the report marks.
std::string MarkedResize(const json::value& report)
{
    std::vector<std::string> marked;
    for (const json::value& module : report.at("modules").as_array()) {
        for (const json::value& registration : module.at("registrations").as_array()) {
            if (Text(registration.at("kind")) == "Resize" && registration.at("default").as_bool()) {
                marked.push_back(Text(registration.at("implName")));
            }
        }
    }
    // A count other than one fails the test but does not end it. With no mark the empty name
    // returned stops the caller at its own assertion.
    EXPECT_EQ(marked.size(), 1u) << report;
    return marked.empty() ? std::string() : marked.front();
}

class InspectFactoryAgreementTest : public testing::TestWithParam<const char*> {};

TEST_P(InspectFactoryAgreementTest, TheMarkedResizeIsWhatTheFactoryCreatesForTheDefault)
{
    const std::string mode = GetParam();
    const std::filesystem::path folder = PluginFolder(mode);
    const Result result = RunInspector("--json --mode " + mode + " --plugin-dir '" + folder.string() + "'", "TARVEX_EXTRA_PLUGINS=InspectEcho");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string marked = MarkedResize(json::parse(result.out));
    ASSERT_FALSE(marked.empty());

    // The inspector ran as a process of its own, so its options did not reach this one. Both
    // loader groups get the same folder, mode and extra module here, before the first factory is
    // created.
    for (const std::string& group : {CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP, std::string()}) {
        PluginLoader& loader = PluginLoader::Instance(group);
        loader.SetPluginDir(ioPath(folder.string()));
        loader.SetLoadMode(mode == "sync" ? PluginLoader::LoadMode::Synchronous : PluginLoader::LoadMode::Asynchronous);
        loader.SetExtraPlugins({"InspectEcho"});
    }
    // The asynchronous loads finish in another order nearly every time.
    const StreamVideoPtr camera(new Camera);
    const FactoryDataVideoPtr noFactoryDataVideo;
    for (int round = 0; round < 20; ++round) {
        const FilterFactoryPtr factory = FilterFactory::Create({}, noFactoryDataVideo, {});
        // An empty result means that no load is still pending after at most 30 seconds, so the
        // creations below choose among all modules, in whatever order they finished.
        ASSERT_TRUE(PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP).WaitForPendingLoads(std::chrono::seconds(30)).empty());
        const auto chosen = factory->CreateFilterResize(camera, ImplNames::DEFAULT);
        const auto byMark = factory->CreateFilterResize(camera, marked);
        ASSERT_TRUE(chosen && byMark);
        // On a reference to a polymorphic class typeid gives the class of the object itself. On
        // the two smart pointers it would give one and the same type, whatever they hold.
        const IFilterResize& chosenFilter = *chosen;
        const IFilterResize& markedFilter = *byMark;
        EXPECT_EQ(typeid(chosenFilter), typeid(markedFilter)) << "round " << round << ": the factory's default is not the marked " << marked;
    }
}

// Both modes can run in one process on the same loader instances, which is why each test sets
// folder and mode again.
INSTANTIATE_TEST_SUITE_P(Modes, InspectFactoryAgreementTest, testing::Values("sync", "async"));

} // namespace
} // namespace Tarvex::Testing
