// GetRegistrations of both factories: every registration with the module that
// made it and the one a default creation picks, the same in both load modes
// once the loads are done, and a consistent listing while they run.

#include "FactoryTestSupport.h"
#include "support/PrintRegistration.h"

#include <Tarvex/Proc/IAlgorithmFactory.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using RegistrationsModeTest = testing::TestWithParam<PluginLoader::LoadMode>;

// The samples in the default plugin folder, and the modules of own/ as extra
// modules found through the plugin path.
void UseSamplesAndOwn(PluginLoader::LoadMode mode, const std::vector<std::string>& own)
{
    UsePluginFolder(std::string(), mode);
    for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
        // Absolute as the system has it (under Wine CMake's "/dir" is "Z:\\dir").
        loader->SetPluginPath({ioPath(std::filesystem::absolute(std::string(FACTORY_FIXTURE_DIR) + "/own"))});
        loader->SetExtraPlugins(own);
    }
}

std::vector<Registration> OfKind(const std::vector<Registration>& registrations, const std::string& kind)
{
    std::vector<Registration> found;
    std::copy_if(registrations.begin(), registrations.end(), std::back_inserter(found), [&](const Registration& r) { return r.kind == kind; });
    return found;
}

// What is wrong with the marks of a listing: each kind's entries must be
// together, and only its first one marked.
std::string WrongMarks(const std::vector<Registration>& registrations)
{
    std::map<std::string, bool> seen;
    for (std::size_t index = 0; index < registrations.size(); ++index) {
        const Registration& r = registrations[index];
        const bool first = index == 0 || registrations[index - 1].kind != r.kind;
        if (first && seen.contains(r.kind)) {
            return r.kind + " is listed in two places";
        }
        seen[r.kind] = true;
        if (r.isDefault != first) {
            return r.kind + " " + r.implName + " of " + r.module + (first ? " is first but not marked" : " is marked but not first");
        }
    }
    return {};
}

// A module of one's own that registers a name a sample has is listed after
// the sample, which the default creation keeps picking; the audio formatter
// is the latest module's.
TEST_P(RegistrationsModeTest, ListsTheSamplesAndAnOwnModuleWithTheModuleOfEachEntry)
{
    UseSamplesAndOwn(GetParam(), {"OwnFilters"});
    const FilterFactoryPtr factory = Host().Create();
    const AlgorithmFactoryPtr algorithmFactory = AlgorithmFactory::Create();
    WaitForLoads();

    const std::vector<Registration> registrations = FilterFactory::GetRegistrations(factory);
    EXPECT_EQ(OfKind(registrations, "Resize filter"), (std::vector<Registration>{{"Resize filter", "base", "FiltersBase", true},
                                                                                 {"Resize filter", "gpu", "FiltersGpu", false},
                                                                                 {"Resize filter", "base", "OwnFilters", false}}));
    EXPECT_EQ(OfKind(registrations, SettingsFilterAudioVolume::CLASS_ID),
              (std::vector<Registration>{{SettingsFilterAudioVolume::CLASS_ID, "speech", "FiltersSpeech", true}}));
    EXPECT_EQ(WrongMarks(registrations), "");
    EXPECT_EQ(AlgorithmFactory::GetRegistrations(algorithmFactory),
              (std::vector<Registration>{{"AudioFormatter", "codec", "FiltersCodec", false}, {"AudioFormatter", "own", "OwnFilters", true}}));
}

// The module of a registration is the one whose registrator it came through:
// the outer module again after its entry point loaded another one, and also
// on a thread the entry point started.
TEST_P(RegistrationsModeTest, AnEntryIsTheModuleOfTheRegistratorItCameThrough)
{
    UseSamplesAndOwn(GetParam(), {"Nesting"});
    const FilterFactoryPtr factory = Host().Create();
    WaitForLoads();

    std::vector<Registration> nesting;
    for (const Registration& r : OfKind(FilterFactory::GetRegistrations(factory), "Resize filter")) {
        if (r.implName != "base" && r.implName != "gpu") {
            nesting.push_back(r);
        }
    }
    EXPECT_EQ(nesting, (std::vector<Registration>{{"Resize filter", "before", "Nesting", false},
                                                  {"Resize filter", "after", "Nesting", false},
                                                  {"Resize filter", "from-thread", "Nesting", false}}));
}

// Once the loads are done, a factory lists what the synchronous load of the
// same modules gives, in both modes, whatever order the registrations came in
// (the first ordered modules register 100 ms late; FiltersSpeech is missing).
TEST_P(RegistrationsModeTest, AFinishedLoadListsInLoadOrder)
{
    UsePlugins("ordered", GetParam());
    for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
        loader->SetExtraPlugins({"Late"});
    }
    std::vector<Registration> filters;
    for (const std::string& kind : {std::string("Resize filter"), std::string(AUDIO_CLASS_ID)}) {
        for (const char* module : {"FiltersBase", "FiltersCodec", "FiltersGpu", "Late"}) {
            filters.push_back({kind, "shared", module, module == std::string("FiltersBase")});
        }
    }
    const std::vector<Registration> algorithms{{"AudioFormatter", "shared", "FiltersCodec", false}, {"AudioFormatter", "shared", "Late", true}};
    const int rounds = GetParam() == PluginLoader::LoadMode::Synchronous ? 1 : 10;
    for (int round = 0; round < rounds; ++round) {
        const FilterFactoryPtr factory = Host().Create();
        const AlgorithmFactoryPtr algorithmFactory = AlgorithmFactory::Create();
        WaitForLoads();
        EXPECT_EQ(FilterFactory::GetRegistrations(factory), filters) << "round " << round;
        EXPECT_EQ(AlgorithmFactory::GetRegistrations(algorithmFactory), algorithms) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, RegistrationsModeTest, testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                         [](const testing::TestParamInfo<PluginLoader::LoadMode>& info) {
                             return info.param == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous";
                         });

// Listings taken while modules register asynchronously mark each kind's
// first entry only; ThreadSanitizer sees the walks race with the inserts.
TEST(RegistrationsTest, ListingsWhileModulesRegisterAreConsistent)
{
    UsePlugins("slow", PluginLoader::LoadMode::Asynchronous);
    const FilterFactoryPtr factory = Host().Create();
    const AlgorithmFactoryPtr algorithmFactory = AlgorithmFactory::Create();
    std::atomic<bool> done{false};
    std::vector<std::thread> listers;
    for (int thread = 0; thread < 2; ++thread) {
        listers.emplace_back([&] {
            while (!done) {
                const std::vector<Registration> registrations = FilterFactory::GetRegistrations(factory);
                const std::string wrong = WrongMarks(registrations);
                EXPECT_EQ(wrong, "");
                const std::vector<Registration> formatters = AlgorithmFactory::GetRegistrations(algorithmFactory);
                EXPECT_LE(std::count_if(formatters.begin(), formatters.end(), [](const Registration& r) { return r.isDefault; }), 1);
                if (!wrong.empty()) {
                    return;
                }
            }
        });
    }
    WaitForLoads();
    done = true;
    for (std::thread& lister : listers) {
        lister.join();
    }
    EXPECT_FALSE(FilterFactory::GetRegistrations(factory).empty());
}

TEST(RegistrationsTest, ANullFactoryRaises)
{
    EXPECT_THROW(FilterFactory::GetRegistrations(nullptr), FilterException);
    EXPECT_THROW(AlgorithmFactory::GetRegistrations(nullptr), FilterException);
}

} // namespace
} // namespace Tarvex::Testing
