// What a raised exception carries: description, call stack, throw location
// and dynamic type.
#include "exceptions/Raisers.h"

#include "Proc/Filters/Exceptions/Exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/exception_ptr.hpp>

#include <exception>
#include <string>

namespace Tarvex::Testing {
namespace {

using Proc::AlgorithmException;
using Proc::ProcException;
using testing::EndsWith;
using testing::HasSubstr;

// Runs the raiser and hands what it raised to check.
template <class Check>
void WithRaised(const Raiser& raiser, Check check)
{
    try {
        raiser.raise();
    } catch (const ProcException& e) {
        // The check runs inside the handler, while the exception is still the one being handled.
        // The copy test needs this, because boost::current_exception() has something to capture
        // only there.
        check(e);
        return;
    }
    // Reached only when the raiser returned normally. An exception outside the ProcException
    // family is not caught here and travels on to the test framework.
    ADD_FAILURE() << "nothing was raised";
}

// Boost keeps the column but offers no public getter for it.
int ThrowColumn(const boost::exception& e)
{
    return boost::exception_detail::get_exception_throw_location(e).column();
}

// Each TEST_P below runs once for each entry of kRaisers, so four tests over four raisers make
// sixteen runs.
class RaisedContentTest : public testing::TestWithParam<Raiser> {};

TEST_P(RaisedContentTest, DescriptionIsTheExactTextAndWhatIsNot)
{
    WithRaised(GetParam(), [](const ProcException& e) {
        const std::string* description = boost::get_error_info<ErrorDescription>(e);
        // ASSERT_NE returns from the lambda alone, which is enough to keep the next line from
        // dereferencing null.
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(*description, GetParam().description);
        // what() has to match that of a plain std::exception, so the description can be read only
        // through its error info.
        EXPECT_STREQ(e.what(), std::exception().what());
    });
}

TEST_P(RaisedContentTest, CarriesTheCallStackAndAllFourLocationParts)
{
    WithRaised(GetParam(), [](const ProcException& e) {
        const std::string* stack = boost::get_error_info<ErrorCallStack>(e);
        ASSERT_NE(stack, nullptr);
        EXPECT_THAT(*stack, HasSubstr(GetParam().function));

        const char* const* file = boost::get_error_info<boost::throw_file>(e);
        const int* line = boost::get_error_info<boost::throw_line>(e);
        const char* const* function = boost::get_error_info<boost::throw_function>(e);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(line, nullptr);
        ASSERT_NE(function, nullptr);
        EXPECT_THAT(*file, EndsWith(GetParam().fileSuffix));
        EXPECT_GT(*line, 0);
        EXPECT_STREQ(*function, GetParam().function);
        // A source location without a column reports 0, so a positive value shows that one was
        // recorded.
        EXPECT_GT(ThrowColumn(e), 0);
    });
}

TEST_P(RaisedContentTest, DiagnosticTextNamesLocationTypeAndBothInfos)
{
    WithRaised(GetParam(), [](const ProcException& e) {
        const std::string text = boost::diagnostic_information(e);
        const std::string file = *boost::get_error_info<boost::throw_file>(e);
        const int line = *boost::get_error_info<boost::throw_line>(e);
        EXPECT_THAT(text, HasSubstr(file + '(' + std::to_string(line) + "): Throw in function " + GetParam().function + '\n'));
        EXPECT_THAT(text, HasSubstr(std::string("Dynamic exception type: ") + GetParam().dynamicType + '\n'));
        EXPECT_THAT(text, HasSubstr(std::string("[Tarvex::TagDescription*] = ") + GetParam().description + '\n'));
        EXPECT_THAT(text, HasSubstr("[Tarvex::TagCallStack*] = " + *boost::get_error_info<ErrorCallStack>(e)));
    });
}

TEST_P(RaisedContentTest, CopyThroughCurrentExceptionKeepsClassInfosAndLocation)
{
    boost::exception_ptr copy;
    std::string originalText;
    int originalColumn = 0;
    WithRaised(GetParam(), [&](const ProcException& e) {
        copy = boost::current_exception();
        originalText = boost::diagnostic_information(e);
        originalColumn = ThrowColumn(e);
    });
    // The pointer stays empty if nothing was raised, and boost::rethrow_exception must not be
    // given an empty one.
    ASSERT_TRUE(copy);

    try {
        boost::rethrow_exception(copy);
    } catch (const ProcException& e) {
        // The text holds the dynamic type, the location and both infos.
        EXPECT_EQ(boost::diagnostic_information(e), originalText);
        // Compared separately, because the location in the diagnostic text has file, line and
        // function but no column.
        EXPECT_EQ(ThrowColumn(e), originalColumn);
        EXPECT_EQ(dynamic_cast<const AlgorithmException*>(&e) != nullptr, GetParam().algorithm);
        return;
    } catch (...) {
        // Reached when the copy can no longer be caught as a ProcException, for instance after it
        // was captured as boost::unknown_exception.
        ADD_FAILURE() << "the copy lost its class: " << boost::current_exception_diagnostic_information();
    }
}

// The raiser's name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Raisers, RaisedContentTest, testing::ValuesIn(kRaisers),
                         [](const testing::TestParamInfo<Raiser>& info) { return info.param.name; });

} // namespace
} // namespace Tarvex::Testing
