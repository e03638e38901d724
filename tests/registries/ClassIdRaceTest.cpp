// Lookups by class id racing with each class id's first registration: a
// class id is found only with its first entry, so a lookup gets the creator
// or the class-id miss, never the implementation-name miss of a class id
// found without entries.
#include "Proc/Filters/FilterFactory/Lookup.h"

#include <gtest/gtest.h>

#include <boost/exception/get_error_info.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using namespace Tarvex::Proc;
using namespace Tarvex::Proc::Details;

// What is wrong with a lookup of classId, whose creator is index once it is
// registered; empty when nothing is.
std::string WrongLookup(const ClassIdRegistry<int>& registry, const std::string& classId, int index)
{
    const LiveCreatorList<int>* entries = registry.Find(classId);
    if (entries && entries->begin() == entries->end()) {
        return classId + " was found without entries";
    }
    try {
        const int creator = Details::FindOrRaise(registry, classId, "racing", TARVEX_THROW_LOCATION);
        return creator == index ? "" : classId + " gave creator " + std::to_string(creator);
    } catch (const AlgorithmException& e) {
        const std::string* description = boost::get_error_info<ErrorDescription>(e);
        const std::string expected = "No filters registred with classId '" + classId + "'";
        return description && *description == expected ? "" : classId + " raised: " + (description ? *description : "<no description>");
    }
}

// Rounds of one new class id each: the writer registers it once every reader
// is looking it up, so that lookups meet the moment of its publication, the
// index's growths among them. Under ThreadSanitizer a torn publication shows
// as a race.
TEST(ClassIdRaceTest, AReaderRacingWithAFirstRegistrationGetsTheCreatorOrTheClassIdMiss)
{
    constexpr int kClassIds = 3000;
    constexpr int kReaders = 2;
    const auto classId = [](int index) { return "Tarvex.Race" + std::to_string(index); };
    ClassIdRegistry<int> registry;
    std::atomic<int> round{-1};   // the class id of the round (none yet), kClassIds at the end
    std::atomic<int> watching{0}; // readers looking up the round's class id
    std::atomic<bool> failed{false};

    std::vector<std::thread> readers;
    for (int reader = 0; reader < kReaders; ++reader) {
        readers.emplace_back([&] {
            for (int seen = -1, index = round.load(); index < kClassIds && !failed; index = round.load()) {
                if (index != seen && index >= 0) {
                    seen = index;
                    ++watching;
                }
                const std::string wrong = WrongLookup(registry, classId(index), index);
                if (!wrong.empty()) {
                    ADD_FAILURE() << wrong;
                    failed = true;
                }
            }
        });
    }
    for (int index = 0; index < kClassIds && !failed; ++index) {
        watching = 0;
        round = index;
        while (watching < kReaders && !failed) {
            std::this_thread::yield();
        }
        registry.Insert(LoadOrder{0, static_cast<std::uint64_t>(index)}, classId(index), "racing", index);
    }
    round = kClassIds;
    for (std::thread& thread : readers) {
        thread.join();
    }
}

} // namespace
} // namespace Tarvex::Testing
