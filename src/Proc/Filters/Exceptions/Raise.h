#pragma once

// TARVEX_RAISE, the one way the module raises: description, call stack and
// throw location.

#include "Proc/Filters/Exceptions/AttachCallStack.h"

#include <boost/assert/source_location.hpp>
#include <boost/config.hpp>
#include <boost/throw_exception.hpp>

#if !defined(__clang__)
#include <source_location>
#endif

#include <string>
#include <utility>

// Column of the raising site: clang 14 has no std::source_location, gcc has
// no __builtin_COLUMN.
#if defined(__clang__)
#define TARVEX_COLUMN __builtin_COLUMN()
#else
#define TARVEX_COLUMN std::source_location::current().column()
#endif

// Location of the raising site with the bare function name; the Boost macro
// would give the full signature.
#define TARVEX_THROW_LOCATION ::boost::source_location(__FILE__, __LINE__, __func__, TARVEX_COLUMN)

// The one way the module raises: TARVEX_RAISE(AlgorithmException, name + " ...").
#define TARVEX_RAISE(ExceptionClass, description) ::Tarvex::Proc::Raise<ExceptionClass>(TARVEX_THROW_LOCATION, description)

namespace Tarvex::Proc {

// Builds the exception with its description and the call stack and throws it
// through boost::throw_exception with the location of the raising site.
template <class E>
[[noreturn]] BOOST_NOINLINE void Raise(const boost::source_location& location, std::string description)
{
    E exception;
    exception << ErrorDescription(std::move(description));
    AttachCallStack(exception);
    boost::throw_exception(exception, location);
}

} // namespace Tarvex::Proc
