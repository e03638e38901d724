// Entry points that block until the test releases them, then register.
#include "SlowGate.h"

#include <Tarvex/Plugin.h>

#include <semaphore>
#include <stdexcept>

namespace {

using namespace Tarvex::Proc;

std::counting_semaphore<> gate(0);

void WaitForRelease()
{
    if (!gate.try_acquire_for(SLOW_FIXTURE_TIMEOUT)) {
        throw std::runtime_error("the slow fixture was never released");
    }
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
    gate.release(count);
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
