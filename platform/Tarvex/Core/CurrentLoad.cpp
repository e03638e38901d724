// ThisThreadsLoad: the one current load of each thread.
#include <Tarvex/Core/CurrentLoad.h>

namespace Tarvex::Core::Details {

CurrentLoad& ThisThreadsLoad() noexcept
{
    thread_local CurrentLoad load;
    return load;
}

} // namespace Tarvex::Core::Details
