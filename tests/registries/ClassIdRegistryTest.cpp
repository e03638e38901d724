// ClassIdRegistry: lookup by exact class id, then by implementation name
// within its entries in load order. Its index growing and readers racing
// with registrations are in ClassIdRegistryGrowthTest.cpp.
#include "registries/MissDescription.h"

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/Proc/Settings.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace Tarvex::Testing {
namespace {

using namespace Tarvex::Proc;
using namespace Tarvex::Proc::Details;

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
        for (ClassIdRegistry<FilterAudioExCreator>* registry : {&m_registry, &m_afterOther}) {
            // Registered out of load order: position 1 before position 0.
            Insert(*registry, 1, "Tarvex.Echo", "two", 5);
            Insert(*registry, 0, "Tarvex.Other", "one", 6);
            Insert(*registry, 0, "Tarvex.Echo", "one", 1);
            Insert(*registry, 0, "tarvex.echo", "one", 3);
            Insert(*registry, 0, "Tarvex.Echo", "two", 2);
            Insert(*registry, 0, "", "one", 4);
        }
        // The class id that m_afterOther remembers.
        m_afterOther.Find("Tarvex.Other");
    }

    void Insert(ClassIdRegistry<FilterAudioExCreator>& registry, std::uint32_t position, const std::string& classId, const std::string& implName, int tag)
    {
        registry.Insert(LoadOrder{position, m_sequence++}, classId, implName, Tagged(tag, m_calledTag));
    }

    ClassIdRegistry<FilterAudioExCreator> m_registry;
    // The same entries, after a lookup of another class id.
    ClassIdRegistry<FilterAudioExCreator> m_afterOther;
    std::uint64_t m_sequence = 0;
    int m_calledTag = 0;
};

// The lookup of a class-id creation: exact key, then Get on its entries; the
// same at the first lookup, at a repeated one (the class id remembered) and
// after another class id was found first.
TEST_P(ClassIdLookupTest, FindsTheEntriesByExactKeyThenTheEntryByName)
{
    const ClassIdCase& c = GetParam();
    for (const auto& [lookup, registry] : {std::pair{"first lookup", &m_registry}, std::pair{"repeated lookup", &m_registry},
                                           std::pair{"after another class id", &m_afterOther}}) {
        SCOPED_TRACE(lookup);
        m_calledTag = 0;
        const LiveCreatorList<FilterAudioExCreator>* entries = registry->Find(c.classId);
        ASSERT_EQ(entries != nullptr, c.hasList);
        if (!entries) {
            continue;
        }
        if (c.tag) {
            Get(*entries, c.classId, c.implName)(SettingsFilterAudioVolume(), {}, {}, {}, {});
            EXPECT_EQ(m_calledTag, *c.tag);
        } else {
            EXPECT_EQ(MissDescription(*entries, c.classId, c.implName), c.implName + " for " + c.classId + " was not registered");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ClassIdLookupTest,
                         testing::Values(ClassIdCase{"ByName", "Tarvex.Echo", "one", true, 1},
                                         ClassIdCase{"DefaultIsTheEarliestOfTheClassId", "Tarvex.Echo", ImplNames::DEFAULT, true, 1},
                                         ClassIdCase{"EarliestOfTwoWithOneName", "Tarvex.Echo", "two", true, 2},
                                         ClassIdCase{"OtherCaseIsOtherKey", "tarvex.echo", "one", true, 3},
                                         ClassIdCase{"EmptyId", "", "one", true, 4},
                                         ClassIdCase{"NameOnlyUnderAnotherClassId", "tarvex.echo", "two", true, {}},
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
    registry.Insert(LoadOrder{}, "Tarvex.Echo", "empty", FilterAudioExCreator());
    const FilterAudioExCreator creator = Get(*registry.Find("Tarvex.Echo"), "Tarvex.Echo", "empty");
    EXPECT_FALSE(creator);
    EXPECT_THROW(creator(SettingsFilterAudioVolume(), {}, {}, {}, {}), std::bad_function_call);
}

} // namespace
} // namespace Tarvex::Testing
