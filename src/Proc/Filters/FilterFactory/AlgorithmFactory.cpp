// AlgorithmFactory: its creation and plugin loading, its registrations and
// the one creator it calls, and their listing.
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
    const CreatorEntry<AudioFormatterCreator>* entry = m_audioFormatter.load(std::memory_order_acquire);
    if (entry && entry->creator) {
        return entry->creator();
    }
    TARVEX_RAISE(AlgorithmException, "AudioFormatter was not registered");
}

std::vector<Registration> AlgorithmFactory::GetRegistrations(const AlgorithmFactoryPtr& factory)
{
    const auto* self = dynamic_cast<const AlgorithmFactory*>(factory.get());
    if (!self) {
        TARVEX_RAISE(FilterException, "GetRegistrations needs a factory made by AlgorithmFactory::Create");
    }
    // Read first: entries that arrive during the walk are listed, and the one
    // marked is what a creation starting now calls.
    const CreatorEntry<AudioFormatterCreator>* current = self->m_audioFormatter.load(std::memory_order_acquire);
    std::vector<Registration> registrations;
    for (const CreatorEntry<AudioFormatterCreator>& entry : self->m_audioFormatters) {
        registrations.push_back(Registration{"AudioFormatter", entry.name, entry.module, &entry == current && entry.creator});
    }
    return registrations;
}

void AlgorithmFactory::RegisterAudioFormatter(const std::string& implName, AudioFormatterCreator creator)
{
    std::string module = Core::Details::CurrentLoadModule();
    const std::lock_guard lock(m_registrationMutex);
    // The position of the module whose entry point runs on this thread.
    const Details::LoadOrder order = m_loadOrder.Next(Core::Details::CurrentLoadPosition());
    const CreatorEntry<AudioFormatterCreator>& entry = m_audioFormatters.Insert(order, implName, creator, std::move(module));
    // A module earlier in load order that registers after a later one does
    // not replace the later one's creator.
    if (order < m_creatorOrder) {
        return;
    }
    m_creatorOrder = order;
    m_audioFormatter.store(&entry, std::memory_order_release);
}

} // namespace Tarvex::Proc
