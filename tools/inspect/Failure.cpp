// Describes the exception being handled for the inspector's report.
#include "Failure.h"

#include "Proc/Filters/Exceptions/Exceptions.h"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/throw_exception.hpp>

#include <exception>

namespace Tarvex::Inspect {

namespace {

std::string Location(const boost::exception& exception)
{
    const char* const* function = boost::get_error_info<boost::throw_function>(exception);
    const char* const* file = boost::get_error_info<boost::throw_file>(exception);
    const int* line = boost::get_error_info<boost::throw_line>(exception);
    // Each lookup gives null when the exception lacks that item, so a partly recorded place counts
    // as none; with all three the result reads like "Load (a.cpp:12)".
    if (!function || !file || !line) {
        return {};
    }
    return std::string(*function) + " (" + *file + ":" + std::to_string(*line) + ")";
}

} // namespace

Failure DescribeCurrentException()
{
    try {
        // Rethrows the exception in flight so the handlers below can sort it by type. Call this
        // only from within a catch block: with no exception in flight, this line ends in
        // std::terminate. The boost::exception handler must stay first, since an exception with
        // both bases would otherwise lose its description and location.
        throw;
    } catch (const boost::exception& exception) {
        if (const std::string* description = boost::get_error_info<ErrorDescription>(exception)) {
            return {*description, Location(exception)};
        }
        // boost::exception doesn't derive from std::exception, so what() is reached by a
        // cross-cast, which yields null when the thrown type lacks that base.
        if (const auto* standard = dynamic_cast<const std::exception*>(&exception)) {
            return {standard->what(), Location(exception)};
        }
        return {boost::diagnostic_information(exception), Location(exception)};
    } catch (const std::exception& exception) {
        return {exception.what(), {}};
    } catch (...) {
        return {boost::current_exception_diagnostic_information(), {}};
    }
}

} // namespace Tarvex::Inspect
