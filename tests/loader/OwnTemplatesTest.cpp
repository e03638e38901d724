// A program that instantiates the loading templates itself, as this test
// program and the inspector do, may have the factory's loads run through its
// own copies of them: registrations still learn their load's module and
// position, which every copy shares.
#include "LoaderFixture.h"

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include "support/Host.h"
#include "support/PrintRegistration.h"

namespace Tarvex::Testing {
namespace {

TEST(OwnTemplatesTest, RegistrationsThroughThisProgramsTemplatesKnowTheirModule)
{
    // Instantiated here, as LoaderTest's loads instantiate it.
    Core::PluginLoader::Instance(NewGroupName()).LoadPlugins<Proc::IFilterFactoryRegistrator>({}, "FilterRegistrator", nullptr);
    UsePluginFolder(std::string(), Core::PluginLoader::LoadMode::Synchronous);
    const Proc::FilterFactoryPtr factory = Host().Create();
    const std::vector<Proc::Registration> registrations = Proc::FilterFactory::GetRegistrations(factory);
    ASSERT_FALSE(registrations.empty());
    EXPECT_EQ(registrations.front(), (Proc::Registration{"Resize filter", "base", "FiltersBase", true}));
}

} // namespace
} // namespace Tarvex::Testing
