// Refuses a plugin module built against another version of the interfaces.
#include <Tarvex/InterfaceVersion.h>

#include <boost/throw_exception.hpp>

#include <stdexcept>
#include <string>

namespace Tarvex::Core {

// The address is called as a function without arguments returning std::uint32_t, so it must have
// that signature and its module must still be loaded.
void CheckInterfaceVersion(void* versionFunction)
{
    // A null address passes with no version compared.
    if (!versionFunction) {
        return;
    }
    const std::uint32_t version = reinterpret_cast<std::uint32_t (*)()>(versionFunction)();
    // Only an equal version passes: with 3 here, modules reporting 2 or 4 are both refused.
    if (version != PLUGIN_INTERFACE_VERSION) {
        boost::throw_exception(std::runtime_error("the module was built against plugin interface version " + std::to_string(version) +
                                                  ", this loader has version " + std::to_string(PLUGIN_INTERFACE_VERSION) +
                                                  ": rebuild it with this version's <Tarvex/Plugin.h>"),
                               BOOST_CURRENT_LOCATION);
    }
}

} // namespace Tarvex::Core
