// Entry points that block until the test releases them, then register.
#include "SlowGate.h"

#include <Tarvex/Plugin.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

using namespace Tarvex::Proc;

// Releases not yet used up. Constant-initialised: the test may open the
// library while a load is still running its initialisers.
constinit std::atomic<int> releases{0};

void WaitForRelease()
{
    const auto deadline = std::chrono::steady_clock::now() + SLOW_FIXTURE_TIMEOUT;
    while (std::chrono::steady_clock::now() < deadline) {
        int available = releases.load();
        if (available > 0 && releases.compare_exchange_strong(available, available - 1)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    throw std::runtime_error("the slow fixture was never released");
}

boost::intrusive_ptr<IFilterResize> CreateResize(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return nullptr;
}

boost::intrusive_ptr<IAudioFormatter> CreateAudioFormatter()
{
    return nullptr;
}

} // namespace

TARVEX_PLUGIN_EXPORT void ReleaseSlowLoads(int count)
{
    releases += count;
}

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    WaitForRelease();
    registrator->RegisterFilterResize(FIXTURE_NAME, &CreateResize);
}

TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(IAlgorithmFactoryRegistrator* registrator)
{
    WaitForRelease();
    registrator->RegisterAudioFormatter(FIXTURE_NAME, &CreateAudioFormatter);
}
