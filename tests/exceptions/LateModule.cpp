#include <Tarvex/Exception.h>
#include <Tarvex/Plugin.h>

#include <boost/config.hpp>

#include <string>

namespace {

BOOST_NOINLINE void CaptureInLateModuleHiddenFunction(std::string& stack)
{
    stack = Tarvex::GetCallStack();
}

} // namespace

TARVEX_PLUGIN_EXPORT void CaptureInLateModule(std::string& stack)
{
    CaptureInLateModuleHiddenFunction(stack);
}
