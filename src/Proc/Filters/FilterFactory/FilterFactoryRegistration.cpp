// The registration operations: each inserts one entry into its registry, at
// its place in load order, with the name of the module registering it.

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include "Core/PluginLoader/LoadPosition.h"

namespace Tarvex::Proc {

Details::LoadOrder FilterFactory::NextOrderLocked()
{
    // The position of the module whose entry point runs on this thread: set
    // by its load task, none on a thread that runs no asynchronous load.
    return m_loadOrder.Next(Core::Details::CurrentLoadPosition());
}

template <class Creator>
void FilterFactory::Insert(Details::LiveCreatorList<Creator>& registry, const std::string& implName, Creator creator)
{
    if (creator == nullptr) {
        return;
    }
    std::string module = Core::Details::CurrentLoadModule();
    const std::lock_guard lock(m_registryMutex);
    registry.Insert(NextOrderLocked(), implName, creator, std::move(module));
}

template <class Creator>
void FilterFactory::Insert(Details::ClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName, Creator creator)
{
    std::string module = Core::Details::CurrentLoadModule();
    const std::lock_guard lock(m_registryMutex);
    registry.Insert(NextOrderLocked(), classId, implName, std::move(creator), std::move(module));
}

#define TARVEX_FILTER_KIND(Kind, Display)                                                                \
    void FilterFactory::RegisterFilter##Kind(const std::string& implName, Filter##Kind##Creator creator) \
    {                                                                                                \
        Insert(m_typedRegistries.Kind, implName, creator);                                           \
    }
#include <Tarvex/Proc/FilterKinds.def>

void FilterFactory::RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator creator)
{
    Insert(m_audioExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator creator)
{
    Insert(m_videoExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator creator)
{
    Insert(m_subtitleExRegistry, classId, implName, std::move(creator));
}

void FilterFactory::RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator creator)
{
    Insert(m_rawExRegistry, classId, implName, std::move(creator));
}

} // namespace Tarvex::Proc
