// Which module's creator a lookup answers with, once every load has finished:
// the same in both load modes, whatever order the loads ran in. In the ordered
// fixture set the first two listed modules register 100 ms late, the third
// and the extra module at once.

#include "FactoryTestSupport.h"
#include "support/PrintRegistration.h"

#include <Tarvex/Proc/IAlgorithmFactory.h>

#include <chrono>
#include <string>
#include <vector>

namespace Tarvex::Testing {
namespace {

// Module indexes of the ordered fixtures (fixtures/CMakeLists.txt).
constexpr std::uint32_t kFiltersBase = 1;
constexpr std::uint32_t kFiltersCodec = 2;
constexpr std::uint32_t kFiltersGpu = 3;
constexpr std::uint32_t kLate = 5;

class LoadOrderTest : public testing::TestWithParam<PluginLoader::LoadMode> {
protected:
    LoadOrderTest()
    {
        UsePlugins("ordered", GetParam());
        for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
            loader->SetExtraPlugins({"Late"});
        }
    }

    const Host m_host;
};

// The typed default and a shared name are the earliest module's, and so are
// the class id's; the audio formatter is the latest module's.
TEST_P(LoadOrderTest, EveryLookupAnswersAsTheSynchronousLoadOfTheList)
{
    // The synchronous load has one order only; the asynchronous one gets
    // another order of registrations nearly every time.
    const int rounds = GetParam() == PluginLoader::LoadMode::Synchronous ? 1 : 20;
    for (int round = 0; round < rounds; ++round) {
        const FilterFactoryPtr factory = m_host.Create();
        const AlgorithmFactoryPtr algorithmFactory = AlgorithmFactory::Create();
        WaitForLoads();
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(factory->CreateFilterResize(m_host.video, ImplNames::DEFAULT)->GetVideoFormat().width, kFiltersBase);
        EXPECT_EQ(factory->CreateFilterResize(m_host.video, "shared")->GetVideoFormat().width, kFiltersBase);
        EXPECT_EQ(factory->CreateFilterAudioEx(m_host.audio, ProbeSettings(AUDIO_CLASS_ID), "shared")->GetAudioFormat().sampleRate, kFiltersBase);
        EXPECT_EQ(factory->CreateFilterAudioEx(m_host.audio, ProbeSettings(AUDIO_CLASS_ID), ImplNames::DEFAULT)->GetAudioFormat().sampleRate, kFiltersBase);
        EXPECT_EQ(algorithmFactory->CreateAudioFormatter()->GetOutputFormat({}).sampleRate, kLate);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LoadOrderTest, testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                         [](const auto& info) { return info.param == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous"; });

using ThreadedRegistrationTest = testing::TestWithParam<PluginLoader::LoadMode>;

// In the threaded set FiltersCodec registers from a thread of its own, 100 ms
// after FiltersGpu, listed later (for the algorithm factory as its extra
// module), has registered the same names: the registrations still take
// FiltersCodec's place and name.
TEST_P(ThreadedRegistrationTest, RegistrationsFromAThreadOfTheEntryPointKeepTheirModulesPlace)
{
    UsePlugins("threaded", GetParam());
    EmptyGroupLoader().SetExtraPlugins({"FiltersGpu"});
    const Host host;
    const FilterFactoryPtr factory = host.Create();
    const AlgorithmFactoryPtr algorithmFactory = AlgorithmFactory::Create();
    WaitForLoads();
    EXPECT_EQ(factory->CreateFilterResize(host.video, ImplNames::DEFAULT)->GetVideoFormat().width, kFiltersCodec);
    EXPECT_EQ(factory->CreateFilterAudioEx(host.audio, ProbeSettings(AUDIO_CLASS_ID), "shared")->GetAudioFormat().sampleRate, kFiltersCodec);
    EXPECT_EQ(algorithmFactory->CreateAudioFormatter()->GetOutputFormat({}).sampleRate, kFiltersGpu);
    std::vector<Registration> resizes;
    for (const Registration& registration : FilterFactory::GetRegistrations(factory)) {
        if (registration.kind == "Resize filter") {
            resizes.push_back(registration);
        }
    }
    EXPECT_EQ(resizes, (std::vector<Registration>{{"Resize filter", "shared", "FiltersCodec", true}, {"Resize filter", "shared", "FiltersGpu", false}}));
    EXPECT_EQ(AlgorithmFactory::GetRegistrations(algorithmFactory),
              (std::vector<Registration>{{"AudioFormatter", "shared", "FiltersCodec", false}, {"AudioFormatter", "shared", "FiltersGpu", true}}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ThreadedRegistrationTest, testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                         [](const auto& info) { return info.param == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous"; });

} // namespace
} // namespace Tarvex::Testing
