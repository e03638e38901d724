// Get on a typed registry: the ImplNames::DEFAULT rule, first-registered
// wins, and the miss description.
#include "registries/MissDescription.h"
#include "support/DisplayNames.h"

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace Tarvex::Testing {
namespace {

using Proc::CreatorList;
using Proc::Get;
using Proc::ImplNames;

// Creators tell themselves apart by their result.
using Creator = int (*)();
int One() { return 1; }
int Two() { return 2; }
int Three() { return 3; }
int Four() { return 4; }

const std::string kDisplayName = "Resize filter";

// Builds the expected text by hand, apart from Get, for tests that use kDisplayName. An empty
// implName gives a text that starts with the blank before "for".
std::string Missing(const std::string& implName)
{
    return implName + " for " + kDisplayName + " was not registered";
}

TEST(GetTest, DefaultChoosesTheFirstRegisteredWhateverItsName)
{
    // Get's result is called within the same full expression, while the temporary list still
    // exists.
    EXPECT_EQ(Get(CreatorList<Creator>{{"one", One}, {"two", Two}, {"three", Three}}, kDisplayName, ImplNames::DEFAULT)(), 1);
    // An entry named like the default is never preferred to the first one.
    EXPECT_EQ(Get(CreatorList<Creator>{{"two", Two}, {ImplNames::DEFAULT, Three}}, kDisplayName, ImplNames::DEFAULT)(), 2);
}

TEST(GetTest, TheFirstEntryOfADuplicatedNameWins)
{
    // Looking up "dup" must give 2: a 1 would mean the name was ignored, a 3 that a later
    // duplicate replaced the earlier one.
    const CreatorList<Creator> registry{{"one", One}, {"dup", Two}, {"dup", Three}};
    EXPECT_EQ(Get(registry, kDisplayName, "dup")(), 2);
    EXPECT_EQ(Get(registry, kDisplayName, "one")(), 1);
}

TEST(GetTest, EmptyRegistryFailsEveryName)
{
    // With no first entry to fall back on, even ImplNames::DEFAULT is a miss, and its own text
    // then appears in the description like any other name.
    const CreatorList<Creator> empty;
    EXPECT_EQ(MissDescription(empty, kDisplayName, ImplNames::DEFAULT), ImplNames::DEFAULT + " for Resize filter was not registered");
    EXPECT_EQ(MissDescription(empty, kDisplayName, "one"), "one for Resize filter was not registered");
    EXPECT_EQ(MissDescription(empty, kDisplayName, ""), " for Resize filter was not registered");
}

// Names match as whole byte strings: no case folding, trimming or prefix
// match, and an embedded NUL counts.
struct NameCase {
    const char* label;
    std::string implName;
    std::optional<int> found; // result of the chosen creator; empty for a miss
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class GetByNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(GetByNameTest, ComparesNamesByteForByte)
{
    // The explicit length 5 keeps the NUL and the x; built from the bare literal, the string would
    // end at "nul" and the CutAtNul case would match it.
    const CreatorList<Creator> registry{{"Name", One}, {"name ", Two}, {std::string("nul\0x", 5), Three}, {"", Four}};
    const NameCase& c = GetParam();
    if (c.found) {
        EXPECT_EQ(Get(registry, kDisplayName, c.implName)(), *c.found);
    } else {
        // If Get wrongly finds an entry, MissDescription records a failure itself and returns an
        // empty string, so this comparison fails as well.
        EXPECT_EQ(MissDescription(registry, kDisplayName, c.implName), Missing(c.implName));
    }
}

// The labels become part of the test names, so they must be unique and made of letters and digits.
// A found of {} marks a miss: "name" differs from "Name" by case and from "name " by the blank.
INSTANTIATE_TEST_SUITE_P(Names, GetByNameTest,
                         testing::Values(NameCase{"Exact", "Name", 1}, NameCase{"ExactWithTrailingBlank", "name ", 2},
                                         NameCase{"EmbeddedNul", std::string("nul\0x", 5), 3}, NameCase{"Empty", "", 4},
                                         NameCase{"LowerCase", "name", {}}, NameCase{"UpperCase", "NAME", {}},
                                         NameCase{"TrailingBlankAdded", "Name ", {}}, NameCase{"LeadingBlank", " Name", {}},
                                         NameCase{"Prefix", "Nam", {}}, NameCase{"Longer", "Names", {}},
                                         NameCase{"CutAtNul", "nul", {}}),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

class DisplayNameTest : public testing::TestWithParam<KindDisplayName> {};

TEST_P(DisplayNameTest, MissDescriptionJoinsNameDisplayNameAndText)
{
    const std::string displayName(GetParam().displayName);
    // The list holds an entry under another name, so the miss comes from comparing names and not
    // from an empty list.
    const CreatorList<Creator> registry{{"other", One}};
    EXPECT_EQ(MissDescription(registry, displayName, "Fast"), "Fast for " + displayName + " was not registered");
}

// Runs once for each element of kKindDisplayNames, so a kind added there is covered without a
// change here, provided its kind text is unique and valid in a test name.
INSTANTIATE_TEST_SUITE_P(Kinds, DisplayNameTest, testing::ValuesIn(kKindDisplayNames),
                         [](const testing::TestParamInfo<KindDisplayName>& info) { return std::string(info.param.kind); });

} // namespace
} // namespace Tarvex::Testing
