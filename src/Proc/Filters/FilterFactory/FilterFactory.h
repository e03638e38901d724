#pragma once

// FilterFactory, which builds filters with the creators its plugin modules
// registered, and Get, the typed lookup that raises on a miss.

#include "Core/PluginLoader/LoadPosition.h"
#include "Proc/Filters/Exceptions/Raise.h"
#include "Proc/Filters/FilterFactory/Lookup.h"
#include "Proc/Filters/FilterFactory/Registration.h"

#include <Tarvex/FilterFactoryExport.h>
#include <Tarvex/Proc/Config.h>
#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/RefCount.h>

#include <boost/intrusive_ptr.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace Tarvex::Proc {

// The creator chosen for implName among the entries of registry, a
// CreatorList or the LiveCreatorList that the factory keeps, as the entry
// itself (it lives as long as registry); raises
// AlgorithmException when there is none. displayName is a std::string or a
// C string. Defined here, in the factory's header, which its throw location
// names; the rest of the lookup is in Lookup.h, which says how a miss gets
// here.
template <class Entries, class DisplayName>
auto Get(const Entries& registry, const DisplayName& displayName, const std::string& implName) -> decltype(*Details::Choose(registry, implName))
{
    if (const auto* creator = Details::Choose(registry, implName)) {
        return *creator;
    }
    TARVEX_RAISE(AlgorithmException, implName + " for " + displayName + " was not registered");
}

// The filter factory a host creates (Create) and then asks for filters, by
// filter kind (CreateFilterResize and the other typed operations) or by a
// settings object (CreateFilterAudioEx and the other class-id operations),
// each with an implementation name. The creators come from the plugin modules
// that Create loads: a host holds the factory only as an IFilterFactory
// (FilterFactoryPtr) and never registers; plugin modules register through
// their entry point. A creation raises AlgorithmException when no module
// registered the name (each operation below gives its description) and
// passes on what its creator throws.
//
// Threads: every creation may be called from any thread at any time, also
// while modules still register in the asynchronous load mode, and concurrent
// creations never wait for each other; a creation sees every registration
// that completed before it started. A creator runs on the asking thread with
// no lock held, so it may create further filters with the factory. Lifetime:
// the factory lives while a reference to it does (and, in the asynchronous
// mode, until its loads have finished); what it created lives on its own
// references.
class FilterFactory final : public RefCounted<IFilterFactory>, private Core::Details::LoadRegistrator<IFilterFactoryRegistrator> {
public:
    // Builds a factory with its own algorithm factory, loads GetPluginList()
    // and then the loader's extra modules (SetExtraPlugins) with the
    // "FilterRegistrator" entry point through the loader of the group
    // CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP and returns the only
    // reference. A module that fails to load is logged and recorded
    // (PluginLoader::GetPluginState, GetErrorDescription), never raised; a
    // module whose entry point threw keeps what it registered before.
    //
    // Blocking: in the synchronous load mode (the default) Create returns once
    // every entry point has returned, so it blocks for as long as they run,
    // and for good on one that never returns. In the asynchronous mode it
    // returns once the loads are started, and registrations arrive while the
    // factory is in use (PluginLoader::WaitForPendingLoads waits for them with
    // a limit); a factory released meanwhile lives until those loads are done.
    //
    // Throws std::invalid_argument when a TARVEX_* variable has a bad value
    // (the text names the variable and the value), std::bad_alloc without
    // memory, and what the loader's load callback throws.
    //
    // effectFactory and assLibrary are copied (counted). factoryDataVideo is
    // NOT copied: the factory keeps a reference to the caller's pointer object
    // itself and hands that very object to every video class-id creator. The
    // caller must keep that pointer object alive for as long as it may call
    // CreateFilterVideoEx on the factory; re-pointing it changes what later
    // video creations receive. Empty pointers are accepted.
    TARVEX_FILTERFACTORY_EXPORT static boost::intrusive_ptr<IFilterFactory> Create(const EffectFactoryPtr& effectFactory,
                                                                                  const FactoryDataVideoPtr& factoryDataVideo,
                                                                                  const ASSLibraryPtr& assLibrary);
    // {"FiltersBase", "FiltersCodec", "FiltersGpu", "FiltersSpeech"}
    TARVEX_FILTERFACTORY_EXPORT static std::vector<std::string> GetPluginList();
    // Loads one filter module through the loader of the empty group into a
    // temporary factory, which is thrown away with the module's registrations.
    // Blocks while the module's entry point runs. Raises FilterException
    // unless the module loaded, its ErrorDescription "Failed to load <name>
    // Error: " and the loader's GetErrorDescription of the name.
    TARVEX_FILTERFACTORY_EXPORT static void TryToLoadModule(const std::string& name);
    // Every registration factory holds, in the order its lookups see them:
    // the typed kinds in the order of FilterKinds.def, then the class ids of
    // audio, video, subtitle and raw creations, each in the order of its first
    // registration; a kind's entries in load order, the first marked
    // isDefault. Takes no lock that a creation or a registration takes and
    // allocates only the result; while registrations arrive it lists at least
    // those that completed before the call, and for each kind the entry that a
    // creation with ImplNames::DEFAULT would pick at that moment. Raises
    // FilterException for a null factory or one not made by Create. Any thread.
    TARVEX_FILTERFACTORY_EXPORT static std::vector<Registration> GetRegistrations(const FilterFactoryPtr& factory);

    boost::intrusive_ptr<IFilterResize> CreateFilterResize(const StreamVideoPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterFrameRate> CreateFilterFrameRate(const StreamVideoPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterResample> CreateFilterResample(const StreamAudioPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterAudioHistogram> CreateFilterAudioHistogram(const StreamAudioPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterAudioMixer> CreateFilterAudioMixer(const std::string& implName) override;
    boost::intrusive_ptr<IFilterAudioVolume> CreateFilterAudioVolume(const StreamAudioPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterAudioFormatter> CreateFilterAudioFormatter(const StreamAudioPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterCutController> CreateFilterCutController(StreamRawPtr input, const TimeRange& range, const std::string& implName) override;
    boost::intrusive_ptr<IFilterRepeatController> CreateFilterRepeatController(const std::string& implName) override;
    boost::intrusive_ptr<IFilterSubtitleDrawer> CreateFilterSubtitleDrawer(const StreamSubtitlePtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterApplyEffectsVideo> CreateFilterApplyEffectsVideo(const StreamVideoPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterApplyEffectsAudio> CreateFilterApplyEffectsAudio(const StreamAudioPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterCRCStreamController> CreateFilterCRCStreamController(const std::string& implName) override;
    boost::intrusive_ptr<IFilterCacheController> CreateFilterCacheController(const std::string& implName) override;
    boost::intrusive_ptr<IFilterCropDetector> CreateFilterCropDetector(const std::string& implName) override;
    boost::intrusive_ptr<IFilterSeekController> CreateFilterSeekController(const std::string& implName) override;
    boost::intrusive_ptr<IFilterJoinVideo> CreateFilterJoinVideo(const std::string& implName) override;
    boost::intrusive_ptr<IFilterJoinAudio> CreateFilterJoinAudio(const std::string& implName) override;
    boost::intrusive_ptr<IFilterJoinRaw> CreateFilterJoinRaw(const std::string& implName) override;
    boost::intrusive_ptr<IFilterSmartMapVideo> CreateFilterSmartMapVideo(const std::string& implName) override;
    boost::intrusive_ptr<IFilterSmartMapAudio> CreateFilterSmartMapAudio(const std::string& implName) override;
    boost::intrusive_ptr<IFilterRepeatVideo> CreateFilterRepeatVideo(const StreamVideoPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterRepeatAudio> CreateFilterRepeatAudio(const StreamAudioPtr& input, const std::string& implName) override;
    boost::intrusive_ptr<IFilterVolumeDetector> CreateFilterVolumeDetector(const std::string& implName) override;
    boost::intrusive_ptr<IFilterOverlayStream> CreateFilterOverlayStream(const StreamVideoPtr& input, const std::string& implName) override;

    StreamAudioPtr CreateFilterAudioEx(const StreamAudioPtr& input, const SettingsFilter& settings, const std::string& implName) override;
    StreamAudioPtr CreateFilterAudioEx(const SettingsFilter& settings, const std::string& implName) override;
    StreamVideoPtr CreateFilterVideoEx(const StreamVideoPtr& input, const SettingsFilter& settings, const std::string& implName) override;
    StreamSubtitlePtr CreateFilterSubtitleEx(const StreamSubtitlePtr& input, const SettingsFilter& settings, const std::string& implName) override;
    StreamRawPtr CreateFilterRawEx(const StreamRawPtr& input, const SettingsFilter& settings, const std::string& implName) override;

    boost::intrusive_ptr<IFilterLosslessDetector> CreateFilterLosslessDetector(const StreamVideoPtr& first, const StreamVideoPtr& second,
                                                                               const std::string& implName) override;

private:
    // Registrations take m_registryMutex, one at a time, and take their place
    // in load order (LoadOrder): by their module's position in the batch, then
    // in the order they came; so once every load has finished, each lookup
    // answers as after a synchronous load of the same list. Creations take no
    // lock: they read the registries as OrderedList and ClassIdRegistry
    // publish them. RefCounted<> holds the reference counter, so it comes
    // before the other members, in the base.
    FilterFactory(const EffectFactoryPtr& effectFactory, const FactoryDataVideoPtr& factoryDataVideo, const ASSLibraryPtr& assLibrary);
    ~FilterFactory() override = default;

    // Registrations made outside a load: no position, no module.
#define TARVEX_FILTER_KIND(Kind, Display) void RegisterFilter##Kind(const std::string& implName, Filter##Kind##Creator creator) override;
#include <Tarvex/Proc/FilterKinds.def>

    void RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator creator) override;
    void RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator creator) override;
    void RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator creator) override;
    void RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator creator) override;

    // The loader's call of an entry point, which receives a ForLoad of load.
    void CallEntryPoint(void (*entryPoint)(IFilterFactoryRegistrator*), const Core::Details::ModuleLoad& load) override;
    // The registrator of one load: forwards each registration to the factory
    // with that load. Defined in FilterFactoryRegistration.cpp.
    class ForLoad;

    // The audio-volume filter that stream is, holding the stream's reference;
    // empty when the object does not implement IFilterAudioVolume.
    static boost::intrusive_ptr<IFilterAudioVolume> Cast(StreamAudioPtr stream);

    // Inserts at the registration's LoadOrder, with load's position and
    // module, under the mutex. A null typed
    // creator is refused, so that it can neither crash a creation nor shadow
    // a later real creator. Defined in FilterFactoryRegistration.cpp.
    template <class Creator>
    void Insert(Details::LiveCreatorList<Creator>& registry, const std::string& implName, Creator creator, const Core::Details::ModuleLoad& load);
    template <class Creator>
    void Insert(Details::ClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName, Creator creator,
                const Core::Details::ModuleLoad& load);

    AlgorithmFactoryPtr m_algorithmFactory;
    EffectFactoryPtr m_effectFactory;
    const FactoryDataVideoPtr& m_factoryDataVideo;
    ASSLibraryPtr m_assLibrary;

    // One registry per typed kind, named after the kind.
    struct TypedRegistries {
#define TARVEX_FILTER_KIND(Kind, Display) Details::LiveCreatorList<Filter##Kind##Creator> Kind;
#include <Tarvex/Proc/FilterKinds.def>
    };
    TypedRegistries m_typedRegistries;

    Details::ClassIdRegistry<FilterAudioExCreator> m_audioExRegistry;
    Details::ClassIdRegistry<FilterVideoExCreator> m_videoExRegistry;
    Details::ClassIdRegistry<FilterSubtitleExCreator> m_subtitleExRegistry;
    Details::ClassIdRegistry<FilterRawExCreator> m_rawExRegistry;

    // Serialises the registrations; lookups never take it.
    std::mutex m_registryMutex;
    // The registrations' places; guarded by m_registryMutex.
    Details::LoadOrderCounter m_loadOrder;
};

} // namespace Tarvex::Proc
