// OrderedList, the list each registry keeps its entries in: entries in load
// order whatever order they arrive in, and readers walking it while entries
// are inserted.
#include "Proc/Filters/FilterFactory/OrderedList.h"

#include "Proc/Filters/FilterFactory/LoadOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using namespace Tarvex::Proc;
using namespace Tarvex::Proc::Details;

template <class T>
std::vector<T> Contents(const OrderedList<T, LoadOrder>& list)
{
    std::vector<T> contents;
    for (const T& value : list) {
        contents.push_back(value);
    }
    return contents;
}

TEST(OrderedListTest, KeepsEntriesOfOneOrderInArrivalOrder)
{
    OrderedList<std::string, LoadOrder> list;
    EXPECT_TRUE(Contents(list).empty());
    list.Insert(LoadOrder{0, 0}, "one");
    list.Insert(LoadOrder{0, 1}, 3u, 'x');
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"one", "xxx"}));
}

// Registrations of a later module that arrive first stay behind those of an
// earlier one; registrations made on no load task come last, in arrival order.
TEST(OrderedListTest, KeepsEntriesByPositionThenSequence)
{
    OrderedList<std::string, LoadOrder> list;
    list.Insert(LoadOrder{2, 0}, "third module");
    list.Insert(LoadOrder{Core::Details::kNoLoadPosition, 1}, "no task, first");
    list.Insert(LoadOrder{0, 2}, "first module, first");
    list.Insert(LoadOrder{1, 3}, "second module");
    list.Insert(LoadOrder{Core::Details::kNoLoadPosition, 4}, "no task, second");
    list.Insert(LoadOrder{0, 5}, "first module, second");
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"first module, first", "first module, second", "second module", "third module",
                                                        "no task, first", "no task, second"}));
}

// An entry whose construction fails is not linked, and the list stays usable.
TEST(OrderedListTest, AnEntryThatFailsToBuildLeavesTheListUnchanged)
{
    struct Entry {
        explicit Entry(bool fail) : value(fail ? throw std::runtime_error("fail") : 1) {}
        int value;
    };
    OrderedList<Entry, LoadOrder> list;
    list.Insert(LoadOrder{1, 0}, false);
    EXPECT_THROW(list.Insert(LoadOrder{0, 1}, true), std::runtime_error);
    list.Insert(LoadOrder{0, 2}, false);
    int count = 0;
    for (const Entry& entry : list) {
        count += entry.value;
    }
    EXPECT_EQ(count, 2);
}

// 16 readers walk the list while one writer inserts entries of shuffled
// positions. Each walk sees complete entries in order, and once the writer is
// done every entry is there. Under ThreadSanitizer a torn publication shows
// as a race.
TEST(OrderedListTest, ReadersDuringOrderedInsertsSeeCompleteEntriesInOrder)
{
    constexpr int kEntries = 3000;
    constexpr int kReaders = 16;
    std::vector<std::uint32_t> positions(kEntries);
    std::iota(positions.begin(), positions.end(), 0u);
    std::shuffle(positions.begin(), positions.end(), std::minstd_rand(7));

    const auto text = [](std::uint32_t position) { return std::string(64, 'a') + std::to_string(position); };
    OrderedList<std::pair<std::uint32_t, std::string>, LoadOrder> list;
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < kReaders; ++reader) {
        readers.emplace_back([&] {
            for (bool finished = false; !finished;) {
                finished = done.load();
                std::size_t seen = 0;
                std::int64_t last = -1;
                for (const auto& [position, value] : list) {
                    ASSERT_GT(static_cast<std::int64_t>(position), last);
                    ASSERT_EQ(value, text(position));
                    last = position;
                    ++seen;
                }
                if (finished) {
                    EXPECT_EQ(seen, static_cast<std::size_t>(kEntries));
                }
            }
        });
    }
    for (int index = 0; index < kEntries; ++index) {
        list.Insert(LoadOrder{positions[index], static_cast<std::uint64_t>(index)}, positions[index], text(positions[index]));
    }
    done = true;
    for (std::thread& thread : readers) {
        thread.join();
    }
}

} // namespace
} // namespace Tarvex::Testing
