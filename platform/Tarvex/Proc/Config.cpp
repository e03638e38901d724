// The values of the names every client and plugin shares.
#include <Tarvex/Proc/Config.h>

namespace Tarvex::Proc {

const std::string ImplNames::DEFAULT = "default";
const std::string CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP = "core";

} // namespace Tarvex::Proc
