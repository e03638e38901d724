#pragma once

#include <Tarvex/PlatformExport.h>
#include <Tarvex/Visibility.h>

#include <boost/exception/exception.hpp>

#include <exception>
#include <string>

namespace Tarvex {

// Base of every exception the host's components raise. It carries no text of
// its own: information travels as Boost.Exception error infos.
class TARVEX_PLATFORM_EXPORT Exception : public virtual std::exception, public virtual boost::exception {
public:
    Exception();
    Exception(const Exception& other);
    ~Exception() override;
};

// The calling thread's stack, one frame per line, with function names.
TARVEX_PLATFORM_EXPORT std::string GetCallStack();

} // namespace Tarvex
