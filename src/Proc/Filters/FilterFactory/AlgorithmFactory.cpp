// AlgorithmFactory: its creation and plugin loading, and its one creator slot.
#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"

#include "Core/PluginLoader/LoadPosition.h"
#include "Core/PluginLoader/PluginLoaderImpl.h"
#include "Proc/Filters/Exceptions/Raise.h"

#include <Tarvex/Proc/Config.h>

namespace Tarvex::Proc {

boost::intrusive_ptr<IAlgorithmFactory> AlgorithmFactory::Create()
{
    const boost::intrusive_ptr<AlgorithmFactory> factory(new AlgorithmFactory);
    // The factory itself keeps it alive until every load started here is done.
    Core::PluginLoader::Instance(std::string()).LoadPluginsAndExtra<IAlgorithmFactoryRegistrator>(GetPluginList(), EntryPointNames::ALGORITHM_REGISTRATOR, factory.get(), factory);
    return factory;
}

std::vector<std::string> AlgorithmFactory::GetPluginList()
{
    return {"FiltersCodec"};
}

boost::intrusive_ptr<IAudioFormatter> AlgorithmFactory::CreateAudioFormatter()
{
    if (const AudioFormatterCreator creator = m_audioFormatterCreator.load(std::memory_order_acquire)) {
        return creator();
    }
    TARVEX_RAISE(AlgorithmException, "AudioFormatter was not registered");
}

void AlgorithmFactory::RegisterAudioFormatter(const std::string& /*implName*/, AudioFormatterCreator creator)
{
    const std::lock_guard lock(m_registrationMutex);
    // The position of the module whose entry point runs on this thread.
    const Details::LoadOrder order = m_loadOrder.Next(Core::Details::CurrentLoadPosition());
    // A module earlier in load order that registers after a later one does
    // not replace the later one's creator.
    if (order < m_creatorOrder) {
        return;
    }
    m_creatorOrder = order;
    m_audioFormatterCreator.store(creator, std::memory_order_release);
}

} // namespace Tarvex::Proc
