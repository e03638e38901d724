// Exception: the out-of-line members of the host's exception base.
#include <Tarvex/Exception.h>

namespace Tarvex {

Exception::Exception() = default;
Exception::Exception(const Exception& other) = default;
Exception::~Exception() = default;

} // namespace Tarvex
