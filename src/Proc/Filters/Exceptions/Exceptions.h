#pragma once

// The module's exception family (ProcException, FilterException,
// AlgorithmException) and the keys of its two texts.

#include <Tarvex/Exception.h>
#include <Tarvex/Visibility.h>

#include <boost/exception/info.hpp>

#include <string>

namespace Tarvex {

// Keys of the two texts that every exception of the family carries: the key
// of the description.
struct TARVEX_INTERFACE TagDescription {};
// Key of the call-stack text.
struct TARVEX_INTERFACE TagCallStack {};

// What went wrong, in words: read it with
// boost::get_error_info<ErrorDescription>(exception).
using ErrorDescription = boost::error_info<TagDescription, std::string>;
// The raising thread's stack (GetCallStack's text) when it raised.
using ErrorCallStack = boost::error_info<TagCallStack, std::string>;

namespace Proc {

// Read the message with boost::get_error_info<ErrorDescription>; what() does
// not carry it. The names in it are raw, byte for byte as a plugin or a
// client gave them: a host that shows it decides how to escape it.
class TARVEX_INTERFACE ProcException : public Exception {};

// Raised when a filter module could not be loaded on demand; also the base
// of AlgorithmException.
class TARVEX_INTERFACE FilterException : public ProcException {};

// A lookup found nothing registered.
class TARVEX_INTERFACE AlgorithmException : public FilterException {};

} // namespace Proc
} // namespace Tarvex
