// ClassIdRegistry as it grows: thousands of class ids through many index
// sizes, and readers that look class ids up while registrations arrive.
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Tarvex::Testing {
namespace {

using namespace Tarvex::Proc;
using namespace Tarvex::Proc::Details;

std::string ClassId(int writer, int index) { return "Tarvex.Settings" + std::to_string(writer) + "." + std::to_string(index); }

using Entries = std::vector<std::pair<std::string, int>>;

// What Find gives for classId, as a vector; empty when it is not found.
Entries Found(const ClassIdRegistry<int>& registry, const std::string& classId)
{
    Entries found;
    if (const LiveCreatorList<int>* entries = registry.Find(classId)) {
        for (const auto& entry : *entries) {
            found.emplace_back(entry.name, entry.creator);
        }
    }
    return found;
}

// Thousands of class ids, registered while the index grows many times over,
// each keep their own entries in order; names that are not registered stay
// unknown.
TEST(ClassIdRegistryTest, EveryClassIdKeepsItsEntriesAsTheIndexGrows)
{
    constexpr int kClassIds = 5000;
    ClassIdRegistry<int> registry;
    std::uint64_t sequence = 0;
    for (int index = 0; index < kClassIds; ++index) {
        registry.Insert(LoadOrder{0, sequence++}, ClassId(0, index), "first", index);
        if (index % 2 == 1) {
            registry.Insert(LoadOrder{0, sequence++}, ClassId(0, index / 2), "second", -index);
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

    // A walk visits each class id once, in the order of first registrations.
    std::vector<std::string> visited;
    registry.ForEach([&visited](const std::string& classId, const LiveCreatorList<int>&) { visited.push_back(classId); });
    ASSERT_EQ(visited.size(), static_cast<std::size_t>(kClassIds));
    for (int index = 0; index < kClassIds; ++index) {
        ASSERT_EQ(visited[index], ClassId(0, index));
    }
}

// Two writers, serialised by a mutex as the factory serialises registrations,
// register new class ids while readers look them up. A reader finds every
// class id whose registration completed before its lookup, with all of its
// entries, and sees one still in progress either not at all or with a
// complete first entry. Under ThreadSanitizer a torn publication of a node
// or of an index shows as a race.
TEST(ClassIdRegistryTest, ReadersFindEveryCompletedRegistrationWhileNewClassIdsArrive)
{
    constexpr int kWriters = 2;
    constexpr int kClassIdsPerWriter = 3000;
    constexpr int kReaders = 3;
    ClassIdRegistry<int> registry;
    std::mutex registryMutex;
    std::uint64_t sequence = 0; // guarded by registryMutex
    std::array<std::atomic<int>, kWriters> completed{}; // class ids of each writer fully registered
    const auto tag = [](int writer, int index) { return writer * kClassIdsPerWriter + index; };

    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&, writer] {
            for (int index = 0; index < kClassIdsPerWriter; ++index) {
                for (const char* implName : {"first", "second"}) {
                    const std::lock_guard lock(registryMutex);
                    registry.Insert(LoadOrder{static_cast<std::uint32_t>(writer), sequence++}, ClassId(writer, index), implName, tag(writer, index));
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
    // A walk of every class id visits each one complete before it started,
    // and none without its entry.
    readers.emplace_back([&] {
        for (bool finished = false; !finished;) {
            std::array<int, kWriters> before{};
            finished = true;
            for (int writer = 0; writer < kWriters; ++writer) {
                before[writer] = completed[writer].load(std::memory_order_acquire);
                finished = finished && before[writer] == kClassIdsPerWriter;
            }
            std::array<int, kWriters> visited{};
            bool empty = false;
            registry.ForEach([&](const std::string& classId, const LiveCreatorList<int>& entries) {
                ++visited[classId[std::string("Tarvex.Settings").size()] - '0'];
                empty = empty || entries.begin() == entries.end();
            });
            ASSERT_FALSE(empty);
            for (int writer = 0; writer < kWriters; ++writer) {
                ASSERT_GE(visited[writer], before[writer]);
            }
        }
    });
    for (std::thread& thread : writers) {
        thread.join();
    }
    for (std::thread& thread : readers) {
        thread.join();
    }
}

// A creation racing with the first registration of its class id either fails
// because the class id is not registered yet or gets the creator: it never
// sees the class id without its entry, which would raise the
// implementation-name miss.
TEST(ClassIdRegistryTest, ACreationRacingWithAClassIdsFirstRegistrationNeverMissesTheName)
{
    constexpr int kClassIds = 2000;
    ClassIdRegistry<int> registry;
    std::atomic<int> registered{0};
    std::thread writer([&] {
        for (int index = 0; index < kClassIds; ++index) {
            registry.Insert(LoadOrder{0, static_cast<std::uint64_t>(index)}, ClassId(0, index), "first", index);
            registered.store(index + 1, std::memory_order_release);
        }
    });
    for (int next = 0; next < kClassIds;) {
        next = registered.load(std::memory_order_acquire);
        try {
            EXPECT_EQ(Details::FindOrRaise(registry, ClassId(0, next), "first", BOOST_CURRENT_LOCATION), next);
        } catch (const AlgorithmException& error) {
            EXPECT_EQ(*boost::get_error_info<ErrorDescription>(error), "No filters registred with classId '" + ClassId(0, next) + "'");
        }
    }
    writer.join();
}

} // namespace
} // namespace Tarvex::Testing
