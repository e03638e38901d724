// The registries as the factory keeps them: AppendOnlyList read while it is
// appended to, and the lookup by class id over a live class-id registry.
#include "Proc/Filters/FilterFactory/AppendOnlyList.h"
#include "Proc/Filters/FilterFactory/ClassIdRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using namespace Tarvex::Proc;

template <class T>
std::vector<T> Contents(const AppendOnlyList<T>& list)
{
    std::vector<T> contents;
    for (const T& value : list) {
        contents.push_back(value);
    }
    return contents;
}

TEST(AppendOnlyListTest, KeepsEntriesInAppendOrder)
{
    AppendOnlyList<std::string> list;
    EXPECT_TRUE(Contents(list).empty());
    list.Append("one");
    list.Append(3u, 'x');
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"one", "xxx"}));
}

// An entry whose construction fails is not linked, and the list stays usable.
TEST(AppendOnlyListTest, AnEntryThatFailsToBuildLeavesTheListUnchanged)
{
    struct Entry {
        explicit Entry(bool fail) : value(fail ? throw std::runtime_error("fail") : 1) {}
        int value;
    };
    AppendOnlyList<Entry> list;
    list.Append(false);
    EXPECT_THROW(list.Append(true), std::runtime_error);
    list.Append(false);
    int count = 0;
    for (const Entry& entry : list) {
        count += entry.value;
    }
    EXPECT_EQ(count, 2);
}

// A reader walking the list while one writer appends sees a prefix of the
// appends, in order, each entry complete. Under ThreadSanitizer a torn
// publication shows as a race.
TEST(AppendOnlyListTest, AReaderDuringAppendsSeesACompletePrefix)
{
    constexpr int kEntries = 2000;
    AppendOnlyList<std::string> list;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kEntries; ++i) {
            list.Append(std::string(64, 'a') + std::to_string(i));
        }
        done = true;
    });
    bool finished = false;
    while (!finished) {
        finished = done;
        int expected = 0;
        for (const std::string& value : list) {
            ASSERT_EQ(value, std::string(64, 'a') + std::to_string(expected));
            ++expected;
        }
        if (finished) {
            EXPECT_EQ(expected, kEntries);
        }
    }
    writer.join();
}

struct LiveClassIdCase {
    const char* label;
    std::string classId;
    std::string implName;
    int tag;           // tag of the chosen creator, 0 for none
    bool classIdKnown; // the class id has entries
};

void PrintTo(const LiveClassIdCase& c, std::ostream* out) { *out << c.label; }

class LiveClassIdLookupTest : public testing::TestWithParam<LiveClassIdCase> {
protected:
    // Creators tell themselves apart by their result.
    using Creator = int (*)();
    static int One() { return 1; }
    static int Two() { return 2; }
    static int Three() { return 3; }
    static int Four() { return 4; }

    LiveClassIdLookupTest()
    {
        m_registry.Append("Tarvex.Other", "one", &Four);
        m_registry.Append("Tarvex.Echo", "one", &One);
        m_registry.Append("tarvex.echo", "one", &Three);
        m_registry.Append("Tarvex.Echo", "two", &Two);
        m_registry.Append("Tarvex.Echo", "two", &Four);
    }

    LiveClassIdRegistry<Creator> m_registry;
};

// The entries of a class id, in registration order, act as its list: the
// ImplNames::DEFAULT rule and first-registered-wins hold within the class id.
TEST_P(LiveClassIdLookupTest, ChoosesWithinTheEntriesOfTheExactClassId)
{
    const LiveClassIdCase& c = GetParam();
    const ClassIdChoice<Creator> choice = Choose(m_registry, c.classId, c.implName);
    EXPECT_EQ(choice.creator ? (*choice.creator)() : 0, c.tag);
    EXPECT_EQ(choice.classIdKnown, c.classIdKnown);
}

INSTANTIATE_TEST_SUITE_P(Keys, LiveClassIdLookupTest,
                         testing::Values(LiveClassIdCase{"DefaultIsTheFirstOfTheClassId", "Tarvex.Echo", ImplNames::DEFAULT, 1, true},
                                         LiveClassIdCase{"ByName", "Tarvex.Echo", "one", 1, true},
                                         LiveClassIdCase{"FirstOfTwoWithOneName", "Tarvex.Echo", "two", 2, true},
                                         LiveClassIdCase{"OtherCaseIsOtherClassId", "tarvex.echo", "one", 3, true},
                                         LiveClassIdCase{"NameOnlyUnderAnotherClassId", "tarvex.echo", "two", 0, true},
                                         LiveClassIdCase{"UnknownClassId", "Tarvex", "one", 0, false},
                                         LiveClassIdCase{"UnknownClassIdDefault", "TARVEX.ECHO", ImplNames::DEFAULT, 0, false}),
                         [](const testing::TestParamInfo<LiveClassIdCase>& info) { return info.param.label; });

} // namespace
} // namespace Tarvex::Testing
