#pragma once

// FilterFactory, which builds filters with the creators its plugin modules
// registered, and Get, the typed lookup that raises on a miss.

#include "Proc/Filters/Exceptions/Raise.h"
#include "Proc/Filters/FilterFactory/ClassIdRegistry.h"

#include <Tarvex/FilterFactoryExport.h>
#include <Tarvex/Proc/Config.h>
#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/RefCount.h>

#include <boost/intrusive_ptr.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Proc {

// Implementations of one kind in registration order: (implementation name, creator).
template <class Creator>
using CreatorList = std::vector<std::pair<std::string, Creator>>;

// The entry chosen for implName: for ImplNames::DEFAULT the first one
// registered, otherwise the first one registered under that exact name; null
// when there is none.
template <class Creator>
const Creator* Choose(const CreatorList<Creator>& registry, const std::string& implName) noexcept
{
    if (implName == ImplNames::DEFAULT && !registry.empty()) {
        return &registry.front().second;
    }
    for (const auto& [name, creator] : registry) {
        if (name == implName) {
            return &creator;
        }
    }
    return nullptr;
}

// The creator chosen for implName; raises AlgorithmException when there is none.
template <class Creator>
Creator Get(const CreatorList<Creator>& registry, const std::string& displayName, const std::string& implName)
{
    if (const Creator* creator = Choose(registry, implName)) {
        return *creator;
    }
    TARVEX_RAISE(AlgorithmException, implName + " for " + displayName + " was not registered");
}

// Builds filters with the creators that its plugin modules registered, by
// filter kind or by settings class id. The registrator base is private: only
// the loader, handed it by Create and TryToLoadModule, registers.
//
// Registrations may arrive from loader tasks while clients create filters:
// m_registryMutex is held around every append and around the find-and-copy
// step of every creation, never while a creator runs, so creators may call
// back into the factory.
class FilterFactory final : public IFilterFactory, private IFilterFactoryRegistrator {
public:
    // Builds a factory with its own algorithm factory, loads GetPluginList()
    // with the "FilterRegistrator" entry point through the loader of the group
    // CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP and returns the only
    // reference. A module that fails to load is logged, not raised. In the
    // asynchronous load mode registrations may still arrive after Create has
    // returned; a factory released meanwhile lives until those loads are done.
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
    // Raises FilterException unless the module loaded.
    TARVEX_FILTERFACTORY_EXPORT static void TryToLoadModule(const std::string& name);

    unsigned int AddRef() const override;
    unsigned int GetRefCount() const override;
    unsigned int Release() const override;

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
    FilterFactory(const EffectFactoryPtr& effectFactory, const FactoryDataVideoPtr& factoryDataVideo, const ASSLibraryPtr& assLibrary);
    ~FilterFactory() override = default;

    void RegisterFilterResize(const std::string& implName, FilterResizeCreator creator) override;
    void RegisterFilterFrameRate(const std::string& implName, FilterFrameRateCreator creator) override;
    void RegisterFilterResample(const std::string& implName, FilterResampleCreator creator) override;
    void RegisterFilterAudioHistogram(const std::string& implName, FilterAudioHistogramCreator creator) override;
    void RegisterFilterAudioMixer(const std::string& implName, FilterAudioMixerCreator creator) override;
    void RegisterFilterAudioFormatter(const std::string& implName, FilterAudioFormatterCreator creator) override;
    void RegisterFilterCutController(const std::string& implName, FilterCutControllerCreator creator) override;
    void RegisterFilterRepeatController(const std::string& implName, FilterRepeatControllerCreator creator) override;
    void RegisterFilterSubtitleDrawer(const std::string& implName, FilterSubtitleDrawerCreator creator) override;
    void RegisterFilterOrphan(const std::string& implName, FilterOrphanCreator creator) override;
    void RegisterFilterApplyEffectsVideo(const std::string& implName, FilterApplyEffectsVideoCreator creator) override;
    void RegisterFilterApplyEffectsAudio(const std::string& implName, FilterApplyEffectsAudioCreator creator) override;
    void RegisterFilterCRCStreamController(const std::string& implName, FilterCRCStreamControllerCreator creator) override;
    void RegisterFilterCacheController(const std::string& implName, FilterCacheControllerCreator creator) override;
    void RegisterFilterCropDetector(const std::string& implName, FilterCropDetectorCreator creator) override;
    void RegisterFilterSeekController(const std::string& implName, FilterSeekControllerCreator creator) override;
    void RegisterFilterJoinVideo(const std::string& implName, FilterJoinVideoCreator creator) override;
    void RegisterFilterJoinAudio(const std::string& implName, FilterJoinAudioCreator creator) override;
    void RegisterFilterJoinRaw(const std::string& implName, FilterJoinRawCreator creator) override;
    void RegisterFilterSmartMapVideo(const std::string& implName, FilterSmartMapVideoCreator creator) override;
    void RegisterFilterSmartMapAudio(const std::string& implName, FilterSmartMapAudioCreator creator) override;
    void RegisterFilterRepeatVideo(const std::string& implName, FilterRepeatVideoCreator creator) override;
    void RegisterFilterRepeatAudio(const std::string& implName, FilterRepeatAudioCreator creator) override;
    void RegisterFilterVolumeDetector(const std::string& implName, FilterVolumeDetectorCreator creator) override;
    void RegisterFilterOverlayStream(const std::string& implName, FilterOverlayStreamCreator creator) override;
    void RegisterFilterLosslessDetector(const std::string& implName, FilterLosslessDetectorCreator creator) override;

    void RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator creator) override;
    void RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator creator) override;
    void RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator creator) override;
    void RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator creator) override;

    // Appends under the mutex. A null typed creator is refused, so that it can
    // neither crash a creation nor shadow a later real creator.
    template <class Creator>
    void Append(CreatorList<Creator>& registry, const std::string& implName, Creator creator);
    template <class Creator>
    void Append(ClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName, Creator creator);

    // The find-and-copy step of a creation, under the mutex.
    template <class Creator>
    Creator Find(const CreatorList<Creator>& registry, const std::string& displayName, const std::string& implName);
    // Empty when the class id is not registered; raises as Get does when the
    // implementation name is not.
    template <class Creator>
    std::optional<Creator> Find(const ClassIdRegistry<Creator>& registry, const std::string& classId, const std::string& implName);

    RefCountImpl m_refCounter;
    AlgorithmFactoryPtr m_algorithmFactory;
    EffectFactoryPtr m_effectFactory;
    const FactoryDataVideoPtr& m_factoryDataVideo;
    ASSLibraryPtr m_assLibrary;

    CreatorList<FilterResizeCreator> m_resizeRegistry;
    CreatorList<FilterFrameRateCreator> m_frameRateRegistry;
    CreatorList<FilterResampleCreator> m_resampleRegistry;
    CreatorList<FilterAudioHistogramCreator> m_audioHistogramRegistry;
    CreatorList<FilterAudioMixerCreator> m_audioMixerRegistry;
    CreatorList<FilterAudioFormatterCreator> m_audioFormatterRegistry;
    CreatorList<FilterCutControllerCreator> m_cutControllerRegistry;
    CreatorList<FilterRepeatControllerCreator> m_repeatControllerRegistry;
    CreatorList<FilterSubtitleDrawerCreator> m_subtitleDrawerRegistry;
    CreatorList<FilterOrphanCreator> m_orphanRegistry;
    CreatorList<FilterApplyEffectsVideoCreator> m_applyEffectsVideoRegistry;
    CreatorList<FilterApplyEffectsAudioCreator> m_applyEffectsAudioRegistry;
    CreatorList<FilterCRCStreamControllerCreator> m_crcStreamControllerRegistry;
    CreatorList<FilterCacheControllerCreator> m_cacheControllerRegistry;
    CreatorList<FilterCropDetectorCreator> m_cropDetectorRegistry;
    CreatorList<FilterSeekControllerCreator> m_seekControllerRegistry;
    CreatorList<FilterJoinVideoCreator> m_joinVideoRegistry;
    CreatorList<FilterJoinAudioCreator> m_joinAudioRegistry;
    CreatorList<FilterJoinRawCreator> m_joinRawRegistry;
    CreatorList<FilterSmartMapVideoCreator> m_smartMapVideoRegistry;
    CreatorList<FilterSmartMapAudioCreator> m_smartMapAudioRegistry;
    CreatorList<FilterRepeatVideoCreator> m_repeatVideoRegistry;
    CreatorList<FilterRepeatAudioCreator> m_repeatAudioRegistry;
    CreatorList<FilterVolumeDetectorCreator> m_volumeDetectorRegistry;
    CreatorList<FilterOverlayStreamCreator> m_overlayStreamRegistry;
    CreatorList<FilterLosslessDetectorCreator> m_losslessDetectorRegistry;

    ClassIdRegistry<FilterAudioExCreator> m_audioExRegistry;
    ClassIdRegistry<FilterVideoExCreator> m_videoExRegistry;
    ClassIdRegistry<FilterSubtitleExCreator> m_subtitleExRegistry;
    ClassIdRegistry<FilterRawExCreator> m_rawExRegistry;

    std::mutex m_registryMutex;
};

} // namespace Tarvex::Proc
