// Which handlers catch each raised exception, in this program and across a
// library boundary.
#include "exceptions/Raisers.h"

#include "Proc/Filters/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <boost/throw_exception.hpp>

#include <exception>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>

namespace Tarvex::Testing {
namespace {

using Proc::AlgorithmException;
using Proc::FilterException;
using Proc::ProcException;

// Calls the function and tells whether a handler for a const reference to the given type takes
// what it throws. Other exceptions end in the catch-all, so none leaves this function. A call that
// returns normally is a test failure of its own, because false alone would pass for a handler that
// is expected not to match.
template <class Handler>
bool Catches(void (*raise)())
{
    try {
        raise();
    } catch (const Handler&) {
        return true;
    } catch (...) {
        return false;
    }
    ADD_FAILURE() << "nothing was raised";
    return false;
}

// A handler type and whether it catches each of the two raised classes.
struct Handler {
    const char* name;
    bool (*catches)(void (*raise)());
    bool catchesAlgorithm;
    bool catchesFilter;
};

// gtest finds this by argument-dependent lookup and prints the name for a parameter instead of its
// raw bytes.
void PrintTo(const Handler& handler, std::ostream* out) { *out << handler.name; }

// A handler for a base class takes derived classes too, hence true twice for FilterException but
// not for AlgorithmException. The wrapexcept rows match one class each: the wrapper derives from
// the class it wraps, not from the wrapper of that class's base. The last row is a type that must
// catch neither.
const Handler kHandlers[] = {
    {"WrapexceptAlgorithmException", Catches<boost::wrapexcept<AlgorithmException>>, true, false},
    {"WrapexceptFilterException", Catches<boost::wrapexcept<FilterException>>, false, true},
    {"CloneBase", Catches<boost::exception_detail::clone_base>, true, true},
    {"AlgorithmException", Catches<AlgorithmException>, true, false},
    {"FilterException", Catches<FilterException>, true, true},
    {"ProcException", Catches<ProcException>, true, true},
    {"Exception", Catches<Exception>, true, true},
    {"StdException", Catches<std::exception>, true, true},
    {"BoostException", Catches<boost::exception>, true, true},
    {"StdRuntimeError", Catches<std::runtime_error>, false, false},
};

class CatchTest : public testing::TestWithParam<std::tuple<Raiser, Handler>> {};

TEST_P(CatchTest, HandlerCatchesExactlyTheClassesItShould)
{
    const auto& [raiser, handler] = GetParam();
    // The raiser's flag selects the column: for the AlgorithmException row, true is expected with
    // an algorithm raiser and false with any other.
    EXPECT_EQ(handler.catches(raiser.raise), raiser.algorithm ? handler.catchesAlgorithm : handler.catchesFilter);
}

INSTANTIATE_TEST_SUITE_P(Raisers, CatchTest, testing::Combine(testing::ValuesIn(kRaisers), testing::ValuesIn(kHandlers)),
                         [](const testing::TestParamInfo<CatchTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

} // namespace
} // namespace Tarvex::Testing
