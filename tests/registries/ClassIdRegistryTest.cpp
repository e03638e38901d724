// Class-id registries: one type per media kind, lookup by class id then by
// implementation name.
#include "registries/MissDescription.h"

#include "Proc/Filters/FilterFactory/ClassIdRegistry.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/Proc/Settings.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

namespace Tarvex::Testing {
namespace {

using namespace Tarvex::Proc;

// Each media kind has a registry type of its own, so a registration for one
// kind cannot land in the registry of another.
static_assert(!std::is_same_v<ClassIdRegistry<FilterAudioExCreator>, ClassIdRegistry<FilterVideoExCreator>>);
static_assert(!std::is_same_v<ClassIdRegistry<FilterAudioExCreator>, ClassIdRegistry<FilterSubtitleExCreator>>);
static_assert(!std::is_same_v<ClassIdRegistry<FilterAudioExCreator>, ClassIdRegistry<FilterRawExCreator>>);
static_assert(!std::is_same_v<ClassIdRegistry<FilterVideoExCreator>, ClassIdRegistry<FilterSubtitleExCreator>>);
static_assert(!std::is_same_v<ClassIdRegistry<FilterVideoExCreator>, ClassIdRegistry<FilterRawExCreator>>);
static_assert(!std::is_same_v<ClassIdRegistry<FilterSubtitleExCreator>, ClassIdRegistry<FilterRawExCreator>>);

// An audio creator that records its tag when called.
FilterAudioExCreator Tagged(int tag, int& calledTag)
{
    return [tag, &calledTag](auto&&...) {
        calledTag = tag;
        return StreamAudioPtr();
    };
}

struct ClassIdCase {
    const char* label;
    std::string classId;
    std::string implName;
    bool hasList;           // the class id selects a list
    std::optional<int> tag; // tag of the chosen creator; empty when Get fails
};

void PrintTo(const ClassIdCase& c, std::ostream* out) { *out << c.label; }

class ClassIdLookupTest : public testing::TestWithParam<ClassIdCase> {
protected:
    ClassIdLookupTest()
    {
        m_registry["Tarvex.Echo"] = {{"one", Tagged(1, m_calledTag)}, {"two", Tagged(2, m_calledTag)}};
        m_registry["tarvex.echo"] = {{"one", Tagged(3, m_calledTag)}};
        m_registry[""] = {{"one", Tagged(4, m_calledTag)}};
    }

    ClassIdRegistry<FilterAudioExCreator> m_registry;
    int m_calledTag = 0;
};

// The lookup of a class-id creation: exact key, then Get on its list.
TEST_P(ClassIdLookupTest, FindsTheListByExactKeyThenTheEntryByName)
{
    const ClassIdCase& c = GetParam();
    const auto list = m_registry.find(c.classId);
    if (!c.hasList) {
        EXPECT_EQ(list, m_registry.end());
        return;
    }
    ASSERT_NE(list, m_registry.end());
    if (c.tag) {
        Get(list->second, c.classId, c.implName)(SettingsFilterAudioVolume(), {}, {}, {}, {});
        EXPECT_EQ(m_calledTag, *c.tag);
    } else {
        EXPECT_EQ(MissDescription(list->second, c.classId, c.implName), c.implName + " for " + c.classId + " was not registered");
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ClassIdLookupTest,
                         testing::Values(ClassIdCase{"ByName", "Tarvex.Echo", "two", true, 2},
                                         ClassIdCase{"Default", "Tarvex.Echo", ImplNames::DEFAULT, true, 1},
                                         ClassIdCase{"OtherCaseIsOtherKey", "tarvex.echo", "one", true, 3},
                                         ClassIdCase{"EmptyId", "", "one", true, 4},
                                         ClassIdCase{"UnknownName", "Tarvex.Echo", "three", true, {}},
                                         ClassIdCase{"UpperCase", "TARVEX.ECHO", "one", false, {}},
                                         ClassIdCase{"TrailingBlank", "Tarvex.Echo ", "one", false, {}},
                                         ClassIdCase{"Prefix", "Tarvex", "one", false, {}}),
                         [](const testing::TestParamInfo<ClassIdCase>& info) { return info.param.label; });

// An empty function object is an entry like any other: Get returns it, and
// calling it fails as std::function does.
TEST(ClassIdRegistryTest, EmptyCreatorIsFoundAndFailsWhenCalled)
{
    ClassIdRegistry<FilterAudioExCreator> registry;
    registry["Tarvex.Echo"] = {{"empty", FilterAudioExCreator()}};
    const FilterAudioExCreator creator = Get(registry.at("Tarvex.Echo"), "Tarvex.Echo", "empty");
    EXPECT_FALSE(creator);
    EXPECT_THROW(creator(SettingsFilterAudioVolume(), {}, {}, {}, {}), std::bad_function_call);
}

} // namespace
} // namespace Tarvex::Testing
