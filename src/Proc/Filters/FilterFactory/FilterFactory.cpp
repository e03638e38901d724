// FilterFactory: its creation and plugin loading, TryToLoadModule, and the
// creations by settings class id.
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"
#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"

#include <Tarvex/Core/PluginLoader.h>

namespace Tarvex::Proc {

// Builds filter factories, fills them from plugin modules, and runs the creations that are chosen
// by a settings object's class id. Create and TryToLoadModule each make a factory and pass it to a
// plugin loader as the registrator, so module entry points fill the registries that the creations
// read. Each class-id creation takes the registry of its stream type, finds the entry for the
// class id and implementation name, and calls that creator on the asking thread.
// CreateFilterAudioVolume goes straight to the audio registry with a fixed class id and narrows
// the result through Cast.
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
    // Owned before any load starts, so an exception leaving the loader releases this reference
    // instead of leaking the object.
    const boost::intrusive_ptr<FilterFactory> factory(new FilterFactory(effectFactory, factoryDataVideo, assLibrary));
    // The factory itself keeps it alive until every load started here is done.
    Core::PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP)
        .LoadPluginsAndExtra<IFilterFactoryRegistrator>(GetPluginList(), EntryPointNames::FILTER_REGISTRATOR, factory.get(), factory);
    return factory;
}

std::vector<std::string> FilterFactory::GetPluginList()
{
    // The order counts: entries are placed by their module's position in the batch. A FiltersBase
    // entry precedes a FiltersGpu entry of the same kind even if the latter registered first in an
    // asynchronous load, and ImplNames::DEFAULT picks the first.
    return {"FiltersBase", "FiltersCodec", "FiltersGpu", "FiltersSpeech"};
}

void FilterFactory::TryToLoadModule(const std::string& name)
{
    // Held by reference in the temporary factory, which may outlive this call
    // while a load started against it finishes: a static never dangles.
    static const FactoryDataVideoPtr noFactoryDataVideo;
    const boost::intrusive_ptr<FilterFactory> factory(new FilterFactory(EffectFactoryPtr(), noFactoryDataVideo, ASSLibraryPtr()));

    Core::PluginLoader& loader = Core::PluginLoader::Instance(std::string());
    if (loader.LoadModule<IFilterFactoryRegistrator>(name, EntryPointNames::FILTER_REGISTRATOR, factory.get(), factory) == Core::Details::PluginState::Loaded) {
        return;
    }
    // The description is read from the same loader under the same name. For "FiltersGpu" the text
    // is "Failed to load FiltersGpu Error: " followed by that description.
    TARVEX_RAISE(FilterException, "Failed to load " + name + " Error: " + loader.GetErrorDescription(name));
}

boost::intrusive_ptr<IFilterAudioVolume> FilterFactory::CreateFilterAudioVolume(const StreamAudioPtr& input, const std::string& implName)
{
    // Lives on the stack, so the creator may use the reference it receives only until it returns.
    const SettingsFilterAudioVolume settings;
    const Details::LiveCreatorList<FilterAudioExCreator>* entries = m_audioExRegistry.Find(SettingsFilterAudioVolume::CLASS_ID);
    if (!entries) {
        // Not registered (yet): the long form raises its class-id failure.
        return Cast(CreateFilterAudioEx(input, settings, implName));
    }
    // What the long form does once it has found the class id: the settings
    // report SettingsFilterAudioVolume::CLASS_ID.
    const FilterAudioExCreator& creator = Details::FindIn(*entries, SettingsFilterAudioVolume::CLASS_ID, implName);
    return Cast(creator(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory)));
}

boost::intrusive_ptr<IFilterAudioVolume> FilterFactory::Cast(StreamAudioPtr stream)
{
    // The result takes over the stream's reference rather than a new one.
    IFilterAudioVolume* const volume = dynamic_cast<IFilterAudioVolume*>(stream.get());
    // Also taken for an empty stream. Otherwise, returning drops the parameter's reference to an
    // object that lacks the interface.
    if (!volume) {
        return {};
    }
    // Must follow the cast, since detach empties the pointer without lowering the count. With one
    // reference on entry the count stays 1; letting the new pointer add its own would make it 2,
    // and the object would never be freed.
    stream.detach();
    return boost::intrusive_ptr<IFilterAudioVolume>(volume, false);
}

StreamAudioPtr FilterFactory::CreateFilterAudioEx(const StreamAudioPtr& input, const SettingsFilter& settings, const std::string& implName)
{
    static constexpr boost::source_location kOperation = TARVEX_THROW_LOCATION;
    const FilterAudioExCreator& creator = Details::FindOrRaise(m_audioExRegistry, settings.GetClassId(), implName, kOperation);
    // The creator is a reference into the registry, called without a lock. The temporary
    // FilterFactoryPtr keeps the factory, and so that entry, alive until the call ends.
    return creator(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory));
}

// Searches the same registry as the overload with an input, but the creator receives empty
// pointers for the stream and every factory, so it must work from the settings alone. No reference
// to this factory is taken, so the caller's own must last through the call.
StreamAudioPtr FilterFactory::CreateFilterAudioEx(const SettingsFilter& settings, const std::string& implName)
{
    static constexpr boost::source_location kOperation = TARVEX_THROW_LOCATION;
    const FilterAudioExCreator& creator = Details::FindOrRaise(m_audioExRegistry, settings.GetClassId(), implName, kOperation);
    return creator(settings, StreamAudioPtr(), EffectFactoryPtr(), FilterFactoryPtr(), AlgorithmFactoryPtr());
}

StreamVideoPtr FilterFactory::CreateFilterVideoEx(const StreamVideoPtr& input, const SettingsFilter& settings, const std::string& implName)
{
    static constexpr boost::source_location kOperation = TARVEX_THROW_LOCATION;
    const FilterVideoExCreator& creator = Details::FindOrRaise(m_videoExRegistry, settings.GetClassId(), implName, kOperation);
    // Video creators take a sixth argument; the pointer object behind m_factoryDataVideo is used
    // as it stands at this moment.
    return creator(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory), m_factoryDataVideo);
}

StreamSubtitlePtr FilterFactory::CreateFilterSubtitleEx(const StreamSubtitlePtr& input, const SettingsFilter& settings, const std::string& implName)
{
    static constexpr boost::source_location kOperation = TARVEX_THROW_LOCATION;
    // Each stream type has its own registry, so a class id registered only for raw streams is not
    // found here.
    const FilterSubtitleExCreator& creator = Details::FindOrRaise(m_subtitleExRegistry, settings.GetClassId(), implName, kOperation);
    return creator(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory));
}

StreamRawPtr FilterFactory::CreateFilterRawEx(const StreamRawPtr& input, const SettingsFilter& settings, const std::string& implName)
{
    static constexpr boost::source_location kOperation = TARVEX_THROW_LOCATION;
    const FilterRawExCreator& creator = Details::FindOrRaise(m_rawExRegistry, settings.GetClassId(), implName, kOperation);
    return creator(settings, input, m_effectFactory, FilterFactoryPtr(this), AlgorithmFactoryPtr(m_algorithmFactory));
}

} // namespace Tarvex::Proc
