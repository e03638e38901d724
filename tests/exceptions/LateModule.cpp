// A module of the call-stack tests, opened only after a first stack was taken:
// an exported function that calls a hidden one, which captures.
#include <Tarvex/Exception.h>
#include <Tarvex/Plugin.h>

#include <boost/config.hpp>

#include <string>
#include <utility>

namespace {

BOOST_NOINLINE void CaptureInLateModuleHiddenFunction(std::string& stack)
{
    stack = Tarvex::GetCallStack();
}

} // namespace

// Keeps a frame of its own: the call is no tail call.
TARVEX_PLUGIN_EXPORT void CaptureInLateModule(std::string& stack)
{
    std::string captured;
    CaptureInLateModuleHiddenFunction(captured);
    stack = std::move(captured);
}
