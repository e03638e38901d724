// The registration operations: each inserts one entry into its registry, at
// its place in load order, with the name of the module registering it; the
// registrator of one load, which carries that place and name.

#include "Proc/Filters/FilterFactory/FilterFactory.h"

namespace Tarvex::Proc {

// What an entry point receives: the load stays with it, so that a
// registration made on any thread the module runs is placed and named as the
// module's.
class FilterFactory::ForLoad final : public IFilterFactoryRegistrator {
public:
    ForLoad(FilterFactory& factory, const Core::Details::ModuleLoad& load) : m_factory(factory), m_load(load) {}
    ~ForLoad() override = default;

#define TARVEX_FILTER_KIND(Kind, Display)                                                                         \
    void RegisterFilter##Kind(const std::string& implName, Filter##Kind##Creator creator) override               \
    {                                                                                                             \
        m_factory.Insert(m_factory.m_typedRegistries.Kind, implName, creator, m_load);                            \
    }
#include <Tarvex/Proc/FilterKinds.def>

    void RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator creator) override
    {
        m_factory.Insert(m_factory.m_audioExRegistry, classId, implName, std::move(creator), m_load);
    }

    void RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator creator) override
    {
        m_factory.Insert(m_factory.m_videoExRegistry, classId, implName, std::move(creator), m_load);
    }

    void RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator creator) override
    {
        m_factory.Insert(m_factory.m_subtitleExRegistry, classId, implName, std::move(creator), m_load);
    }

    void RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator creator) override
    {
        m_factory.Insert(m_factory.m_rawExRegistry, classId, implName, std::move(creator), m_load);
    }

private:
    FilterFactory& m_factory;
    const Core::Details::ModuleLoad m_load;
};

void FilterFactory::CallEntryPoint(void (*entryPoint)(IFilterFactoryRegistrator*), const Core::Details::ModuleLoad& load)
{
    ForLoad registrator(*this, load);
    entryPoint(&registrator);
}

template <class Creator>
void FilterFactory::Insert(Details::LiveCreatorList<Creator>& registry, const std::string& implName, Creator creator, const Core::Details::ModuleLoad& load)
{
    if (creator == nullptr) {
        return;
    }
    std::string module = load.Module();
    const std::lock_guard lock(m_registryMutex);
    registry.Insert(m_loadOrder.Next(load.position), implName, creator, std::move(module));
}

template <class Creator>
void FilterFactory::Insert(Details::ClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName, Creator creator,
                           const Core::Details::ModuleLoad& load)
{
    std::string module = load.Module();
    const std::lock_guard lock(m_registryMutex);
    registry.Insert(m_loadOrder.Next(load.position), classId, implName, std::move(creator), std::move(module));
}

#define TARVEX_FILTER_KIND(Kind, Display)                                                                \
    void FilterFactory::RegisterFilter##Kind(const std::string& implName, Filter##Kind##Creator creator) \
    {                                                                                                \
        Insert(m_typedRegistries.Kind, implName, creator, {});                                       \
    }
#include <Tarvex/Proc/FilterKinds.def>

void FilterFactory::RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator creator)
{
    Insert(m_audioExRegistry, classId, implName, std::move(creator), {});
}

void FilterFactory::RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator creator)
{
    Insert(m_videoExRegistry, classId, implName, std::move(creator), {});
}

void FilterFactory::RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator creator)
{
    Insert(m_subtitleExRegistry, classId, implName, std::move(creator), {});
}

void FilterFactory::RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator creator)
{
    Insert(m_rawExRegistry, classId, implName, std::move(creator), {});
}

} // namespace Tarvex::Proc
