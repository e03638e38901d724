// The fixed plugin lists of the two factories.

#include "FactoryTestSupport.h"

namespace Tarvex::Testing {
namespace {

TEST(PluginListTest, EachFactoryReturnsItsFixedListAnew)
{
    std::vector<std::string> filterModules = FilterFactory::GetPluginList();
    EXPECT_EQ(filterModules, (std::vector<std::string>{"FiltersBase", "FiltersCodec", "FiltersGpu", "FiltersSpeech"}));
    filterModules.clear();
    EXPECT_EQ(FilterFactory::GetPluginList().size(), 4u);

    EXPECT_EQ(AlgorithmFactory::GetPluginList(), std::vector<std::string>{"FiltersCodec"});
}

} // namespace
} // namespace Tarvex::Testing
