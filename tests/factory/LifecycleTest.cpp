// Creation, reference counting and destruction of the filter factory.

#include "FactoryTestSupport.h"

namespace Tarvex::Testing {
namespace {

TEST(LifecycleTest, CreateWithEmptyPointersReturnsTheOnlyReference)
{
    UsePlugins("none", PluginLoader::LoadMode::Synchronous);
    FilterFactoryPtr factory = FilterFactory::Create({}, {}, {});
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory->GetRefCount(), 1u);
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(factory->Release(), 1u);

    // The Release that returns zero destroys it (AddressSanitizer checks that
    // nothing touches it afterwards, LeakSanitizer that it is freed).
    EXPECT_EQ(factory.detach()->Release(), 0u);
}

TEST(LifecycleTest, DestructionReleasesTheCollaboratorsOnceAfterTheRegistries)
{
    UsePlugins("probe", PluginLoader::LoadMode::Synchronous);
    const Host host;
    FilterFactoryPtr factory = host.Create();
    EXPECT_EQ(host.effectFactory->GetRefCount(), 2u);
    EXPECT_EQ(host.assLibrary->GetRefCount(), 2u);
    EXPECT_EQ(host.factoryDataVideo->GetRefCount(), 1u);

    // Hand the fixture's registry the collaborators, so that it can tell what
    // they look like when the registry goes.
    EXPECT_EQ(RecordOf(factory->CreateFilterAudioEx(host.audio, ProbeSettings(AUDIO_CLASS_ID), "probe")).liveRegistrations, 1);
    factory.reset();

    EXPECT_EQ(host.effectFactory->GetRefCount(), 1u);
    EXPECT_EQ(host.assLibrary->GetRefCount(), 1u);
    EXPECT_EQ(host.factoryDataVideo->GetRefCount(), 1u);

    const FilterFactoryPtr next = host.Create();
    const ProbeRecord record = RecordOf(next->CreateFilterAudioEx(host.audio, ProbeSettings(AUDIO_CLASS_ID), "probe"));
    EXPECT_EQ(record.liveRegistrations, 1) << "the first factory's registrations outlived it";
    // While the registries went, the factory still held the effect factory
    // (beside the host) and the algorithm factory (alone).
    EXPECT_EQ(record.effectCountAtRegistryEnd, 2u);
    EXPECT_EQ(record.algorithmCountAtRegistryEnd, 1u);
}

} // namespace
} // namespace Tarvex::Testing
