// A shared library, built like the module, that raises on request.
#include "exceptions/RaisingLibrary.h"

#include "Proc/Filters/Exceptions/Raise.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Proc/IFilterFactory.h>

namespace Tarvex::Testing {

void LookUpInEmptyRegistry(const std::string& displayName, const std::string& implName)
{
    Proc::Get(Proc::CreatorList<Proc::FilterResizeCreator>(), displayName, implName);
}

void RaiseFilterException(const std::string& description)
{
    TARVEX_RAISE(Proc::FilterException, description);
}

} // namespace Tarvex::Testing
