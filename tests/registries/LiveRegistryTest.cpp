// The registries as the factory keeps them: AppendOnlyList read while it is
// appended to, and the lookup by class id over a live class-id registry.
#include "Proc/Filters/FilterFactory/AppendOnlyList.h"
#include "Proc/Filters/FilterFactory/ClassIdRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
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

// Creators are ints here: the tag that tells them apart.
class LiveClassIdLookupTest : public testing::TestWithParam<LiveClassIdCase> {
protected:
    LiveClassIdLookupTest()
    {
        m_registry.Append("Tarvex.Other", "one", 4);
        m_registry.Append("Tarvex.Echo", "one", 1);
        m_registry.Append("tarvex.echo", "one", 3);
        m_registry.Append("Tarvex.Echo", "two", 2);
        m_registry.Append("Tarvex.Echo", "two", 4);
        m_registry.Append("", "one", 5);
    }

    LiveClassIdRegistry<int> m_registry;
};

// The entries of a class id, in registration order, act as its list: the
// ImplNames::DEFAULT rule and first-registered-wins hold within the class id.
TEST_P(LiveClassIdLookupTest, ChoosesWithinTheEntriesOfTheExactClassId)
{
    const LiveClassIdCase& c = GetParam();
    const LiveCreatorList<int>* entries = m_registry.Find(c.classId);
    EXPECT_EQ(entries != nullptr, c.classIdKnown);
    const int* creator = entries ? Choose(*entries, c.implName) : nullptr;
    EXPECT_EQ(creator ? *creator : 0, c.tag);
}

INSTANTIATE_TEST_SUITE_P(Keys, LiveClassIdLookupTest,
                         testing::Values(LiveClassIdCase{"DefaultIsTheFirstOfTheClassId", "Tarvex.Echo", ImplNames::DEFAULT, 1, true},
                                         LiveClassIdCase{"ByName", "Tarvex.Echo", "one", 1, true},
                                         LiveClassIdCase{"FirstOfTwoWithOneName", "Tarvex.Echo", "two", 2, true},
                                         LiveClassIdCase{"OtherCaseIsOtherClassId", "tarvex.echo", "one", 3, true},
                                         LiveClassIdCase{"NameOnlyUnderAnotherClassId", "tarvex.echo", "two", 0, true},
                                         LiveClassIdCase{"EmptyClassIdIsAKey", "", "one", 5, true},
                                         LiveClassIdCase{"UnknownClassId", "Tarvex", "one", 0, false},
                                         LiveClassIdCase{"UnknownClassIdDefault", "TARVEX.ECHO", ImplNames::DEFAULT, 0, false}),
                         [](const testing::TestParamInfo<LiveClassIdCase>& info) { return info.param.label; });

std::string ClassId(int writer, int index) { return "Tarvex.Settings" + std::to_string(writer) + "." + std::to_string(index); }

using Entries = std::vector<std::pair<std::string, int>>;

// What Find gives for classId, as a vector; empty when it is not found.
Entries Found(const LiveClassIdRegistry<int>& registry, const std::string& classId)
{
    const LiveCreatorList<int>* entries = registry.Find(classId);
    return entries ? Contents(*entries) : Entries();
}

// Thousands of class ids, registered while the index grows many times over,
// each keep their own entries in order; names that are not registered stay
// unknown.
TEST(LiveClassIdRegistryTest, EveryClassIdKeepsItsEntriesAsTheIndexGrows)
{
    constexpr int kClassIds = 5000;
    LiveClassIdRegistry<int> registry;
    for (int index = 0; index < kClassIds; ++index) {
        registry.Append(ClassId(0, index), "first", index);
        if (index % 2 == 1) {
            registry.Append(ClassId(0, index / 2), "second", -index);
        }
    }
    for (int index = 0; index < kClassIds; ++index) {
        Entries expected{{"first", index}};
        if (2 * index + 1 < kClassIds) {
            expected.emplace_back("second", -(2 * index + 1));
        }
        ASSERT_EQ(Found(registry, ClassId(0, index)), expected) << index;
        ASSERT_EQ(Found(registry, ClassId(1, index)), Entries()) << index;
    }
    EXPECT_EQ(Found(registry, ClassId(0, kClassIds)), Entries());
}

// Two writers, serialised by a mutex as the factory serialises registrations,
// register new class ids while readers look them up. A reader finds every
// class id whose registration completed before its lookup, with all of its
// entries, and sees one still in progress either not at all or with a
// complete first entry. Under ThreadSanitizer a torn publication of a node
// or of an index shows as a race.
TEST(LiveClassIdRegistryTest, ReadersFindEveryCompletedRegistrationWhileNewClassIdsArrive)
{
    constexpr int kWriters = 2;
    constexpr int kClassIdsPerWriter = 3000;
    constexpr int kReaders = 3;
    LiveClassIdRegistry<int> registry;
    std::mutex registryMutex;
    std::array<std::atomic<int>, kWriters> completed{}; // class ids of each writer fully registered
    const auto tag = [](int writer, int index) { return writer * kClassIdsPerWriter + index; };

    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&, writer] {
            for (int index = 0; index < kClassIdsPerWriter; ++index) {
                for (const char* implName : {"first", "second"}) {
                    const std::lock_guard lock(registryMutex);
                    registry.Append(ClassId(writer, index), implName, tag(writer, index));
                }
                completed[writer].store(index + 1, std::memory_order_release);
            }
        });
    }
    std::vector<std::thread> readers;
    for (int reader = 0; reader < kReaders; ++reader) {
        readers.emplace_back([&, reader] {
            std::minstd_rand random(reader + 1);
            for (bool finished = false; !finished;) {
                finished = true;
                for (int writer = 0; writer < kWriters; ++writer) {
                    const int done = completed[writer].load(std::memory_order_acquire);
                    finished = finished && done == kClassIdsPerWriter;
                    for (const int index : {done - 1, done > 0 ? static_cast<int>(random() % done) : -1}) {
                        if (index < 0) {
                            continue;
                        }
                        const Entries expected{{"first", tag(writer, index)}, {"second", tag(writer, index)}};
                        ASSERT_EQ(Found(registry, ClassId(writer, index)), expected);
                    }
                    const Entries pending = Found(registry, ClassId(writer, done));
                    if (!pending.empty()) {
                        ASSERT_EQ(pending.front(), Entries::value_type("first", tag(writer, done)));
                    }
                }
            }
        });
    }
    for (std::thread& thread : writers) {
        thread.join();
    }
    for (std::thread& thread : readers) {
        thread.join();
    }
}

} // namespace
} // namespace Tarvex::Testing
