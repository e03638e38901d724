// FilterFactory: its creation and plugin loading, TryToLoadModule, and the
// creations by settings class id.
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"
#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"
#include "Proc/Filters/FilterFactory/FilterFactoryRegistries.h"

#include <Tarvex/Core/PluginLoader.h>

#include <boost/pointer_cast.hpp>

namespace Tarvex::Proc {

FilterFactory::FilterFactory(const EffectFactoryPtr& effectFactory, const FactoryDataVideoPtr& factoryDataVideo, const ASSLibraryPtr& assLibrary)
    : m_algorithmFactory(AlgorithmFactory::Create()),
      m_effectFactory(effectFactory),
      m_factoryDataVideo(factoryDataVideo),
      m_assLibrary(assLibrary)
{
}

boost::intrusive_ptr<IFilterFactory> FilterFactory::Create(const EffectFactoryPtr& effectFactory, const FactoryDataVideoPtr& factoryDataVideo,
                                                           const ASSLibraryPtr& assLibrary)
{
    const boost::intrusive_ptr<FilterFactory> factory(new FilterFactory(effectFactory, factoryDataVideo, assLibrary));
    // The factory itself keeps it alive until every load started here is done.
    Core::PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP)
        .LoadPlugins<IFilterFactoryRegistrator>(GetPluginList(), "FilterRegistrator", factory.get(), factory);
    return factory;
}

std::vector<std::string> FilterFactory::GetPluginList()
{
    return {"FiltersBase", "FiltersCodec", "FiltersGpu", "FiltersSpeech"};
}

void FilterFactory::TryToLoadModule(const std::string& name)
{
    // Held by reference in the temporary factory, which may outlive this call
    // while a load started against it finishes: a static never dangles.
    static const FactoryDataVideoPtr noFactoryDataVideo;
    const boost::intrusive_ptr<FilterFactory> factory(new FilterFactory(EffectFactoryPtr(), noFactoryDataVideo, ASSLibraryPtr()));

    Core::PluginLoader& loader = Core::PluginLoader::Instance(std::string());
    loader.LoadPlugins<IFilterFactoryRegistrator>({name}, "FilterRegistrator", factory.get(), factory);
    if (loader.GetPluginState(name) == Core::Details::PluginState::Loaded) {
        return;
    }
    TARVEX_RAISE(FilterException, "Failed to load " + name + " Error: " + loader.GetErrorDescription(name));
}

unsigned int FilterFactory::AddRef() const
{
    return m_refCounter.AddRefImpl();
}

unsigned int FilterFactory::GetRefCount() const
{
    return m_refCounter.GetRefCountImpl();
}

unsigned int FilterFactory::Release() const
{
    const unsigned int count = m_refCounter.ReleaseImpl();
    if (count == 0) {
        delete this;
    }
    return count;
}

boost::intrusive_ptr<IFilterAudioVolume> FilterFactory::CreateFilterAudioVolume(const StreamAudioPtr& input, const std::string& implName)
{
    const SettingsFilterAudioVolume settings;
    const StreamAudioPtr stream = CreateFilterAudioEx(input, settings, implName);
    return boost::dynamic_pointer_cast<IFilterAudioVolume>(stream);
}

StreamAudioPtr FilterFactory::CreateFilterAudioEx(const StreamAudioPtr& input, const SettingsFilter& settings, const std::string& implName)
{
    const std::string& classId = settings.GetClassId();
    const std::optional<FilterAudioExCreator> creator = Find(m_audioExRegistry, classId, implName);
    if (!creator) {
        TARVEX_RAISE(AlgorithmException, "No filters registred with classId '" + classId + "'");
    }
    return (*creator)(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory));
}

StreamAudioPtr FilterFactory::CreateFilterAudioEx(const SettingsFilter& settings, const std::string& implName)
{
    const std::string& classId = settings.GetClassId();
    const std::optional<FilterAudioExCreator> creator = Find(m_audioExRegistry, classId, implName);
    if (!creator) {
        TARVEX_RAISE(AlgorithmException, "No filters registred with classId '" + classId + "'");
    }
    return (*creator)(settings, StreamAudioPtr(), EffectFactoryPtr(), FilterFactoryPtr(), AlgorithmFactoryPtr());
}

StreamVideoPtr FilterFactory::CreateFilterVideoEx(const StreamVideoPtr& input, const SettingsFilter& settings, const std::string& implName)
{
    const std::string& classId = settings.GetClassId();
    const std::optional<FilterVideoExCreator> creator = Find(m_videoExRegistry, classId, implName);
    if (!creator) {
        TARVEX_RAISE(AlgorithmException, "No filters registred with classId '" + classId + "'");
    }
    return (*creator)(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory), m_factoryDataVideo);
}

StreamSubtitlePtr FilterFactory::CreateFilterSubtitleEx(const StreamSubtitlePtr& input, const SettingsFilter& settings, const std::string& implName)
{
    const std::string& classId = settings.GetClassId();
    const std::optional<FilterSubtitleExCreator> creator = Find(m_subtitleExRegistry, classId, implName);
    if (!creator) {
        TARVEX_RAISE(AlgorithmException, "No filters registred with classId '" + classId + "'");
    }
    return (*creator)(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory));
}

StreamRawPtr FilterFactory::CreateFilterRawEx(const StreamRawPtr& input, const SettingsFilter& settings, const std::string& implName)
{
    const std::string& classId = settings.GetClassId();
    const std::optional<FilterRawExCreator> creator = Find(m_rawExRegistry, classId, implName);
    if (!creator) {
        TARVEX_RAISE(AlgorithmException, "No filters registred with classId '" + classId + "'");
    }
    return (*creator)(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory));
}

} // namespace Tarvex::Proc
