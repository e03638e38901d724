#pragma once

// Not for hosts: installed only because FilterFactory.h needs it.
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
// The throw is in the raising function itself, and the temporaries of the
// description are gone before the exception leaves it: a frame with something
// to destroy stops the unwinder, which costs about a microsecond.
#define TARVEX_RAISE(ExceptionClass, description) throw ::Tarvex::Proc::Details::Raised<ExceptionClass>(TARVEX_THROW_LOCATION, description)

namespace Tarvex::Proc::Details {

// The exception that TARVEX_RAISE throws, as boost::throw_exception would
// throw it: the description, the call stack and the location of the raising
// site. Its own frame is the call stack's first.
template <class E>
BOOST_NOINLINE boost::wrapexcept<E> Raised(const boost::source_location& location, std::string description)
{
    return boost::wrapexcept<E>(AttachCallStack(E() << ErrorDescription(std::move(description))), location);
}

// Throws what TARVEX_RAISE throws, for a location given by the caller.
template <class E>
[[noreturn]] BOOST_NOINLINE void Raise(const boost::source_location& location, std::string description)
{
    throw Raised<E>(location, std::move(description));
}

} // namespace Tarvex::Proc::Details
