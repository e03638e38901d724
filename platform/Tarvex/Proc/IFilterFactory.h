#pragma once

// The filter factory's interfaces: creator types, the factory clients use and
// the registrator plugin modules register through. Their virtual-function
// order is part of the plugin ABI.

#include <Tarvex/Proc/Filters.h>
#include <Tarvex/Proc/IAlgorithmFactory.h>
#include <Tarvex/Proc/Media.h>
#include <Tarvex/Proc/Settings.h>

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <string>

namespace Tarvex::Proc {

class IFilterFactory;

///@{
// Counted pointers, as creators and creation operations pass objects; a
// pointer holds one reference to its object.
using StreamVideoPtr = boost::intrusive_ptr<IStreamVideo>;
using StreamAudioPtr = boost::intrusive_ptr<IStreamAudioEx>;
using StreamSubtitlePtr = boost::intrusive_ptr<IStreamSubtitle>;
using StreamRawPtr = boost::intrusive_ptr<IStreamRaw>;
using EffectFactoryPtr = boost::intrusive_ptr<const IEffectFactory>;
using FactoryDataVideoPtr = boost::intrusive_ptr<const IFactoryDataVideo>;
using ASSLibraryPtr = boost::intrusive_ptr<IASSLibrary>;
using FilterFactoryPtr = boost::intrusive_ptr<IFilterFactory>;
using AlgorithmFactoryPtr = boost::intrusive_ptr<IAlgorithmFactory>;
///@}

///@{
// Creators of the typed filter kinds: plain functions inside plugin modules.
// Their parameters are what the kind's creation operation hands them. A
// creator runs on the thread that asked for the filter, with no lock held, and
// may call back into the factory; it returns a new object (or null), whose
// only reference goes to the client. What it throws reaches the client.
using FilterResizeCreator = boost::intrusive_ptr<IFilterResize> (*)(const StreamVideoPtr& input, const EffectFactoryPtr& effectFactory);
using FilterFrameRateCreator = boost::intrusive_ptr<IFilterFrameRate> (*)(const StreamVideoPtr& input);
using FilterResampleCreator = boost::intrusive_ptr<IFilterResample> (*)(const StreamAudioPtr& input, const EffectFactoryPtr& effectFactory);
using FilterAudioHistogramCreator = boost::intrusive_ptr<IFilterAudioHistogram> (*)(const StreamAudioPtr& input);
using FilterAudioMixerCreator = boost::intrusive_ptr<IFilterAudioMixer> (*)(const FilterFactoryPtr& filterFactory);
using FilterAudioFormatterCreator = boost::intrusive_ptr<IFilterAudioFormatter> (*)(const StreamAudioPtr& input, const AlgorithmFactoryPtr& algorithmFactory);
using FilterCutControllerCreator = boost::intrusive_ptr<IFilterCutController> (*)(const TimeRange& range, StreamRawPtr input);
using FilterRepeatControllerCreator = boost::intrusive_ptr<IFilterRepeatController> (*)();
using FilterSubtitleDrawerCreator = boost::intrusive_ptr<IFilterSubtitleDrawer> (*)(const FilterFactoryPtr& filterFactory, const StreamSubtitlePtr& input,
                                                                                    const EffectFactoryPtr& effectFactory, const ASSLibraryPtr& assLibrary);
using FilterOrphanCreator = boost::intrusive_ptr<IRefCountable> (*)();
using FilterApplyEffectsVideoCreator = boost::intrusive_ptr<IFilterApplyEffectsVideo> (*)(const StreamVideoPtr& input, const EffectFactoryPtr& effectFactory);
using FilterApplyEffectsAudioCreator = boost::intrusive_ptr<IFilterApplyEffectsAudio> (*)(const StreamAudioPtr& input, const EffectFactoryPtr& effectFactory);
using FilterCRCStreamControllerCreator = boost::intrusive_ptr<IFilterCRCStreamController> (*)();
using FilterCacheControllerCreator = boost::intrusive_ptr<IFilterCacheController> (*)();
using FilterCropDetectorCreator = boost::intrusive_ptr<IFilterCropDetector> (*)(const EffectFactoryPtr& effectFactory);
using FilterSeekControllerCreator = boost::intrusive_ptr<IFilterSeekController> (*)();
using FilterJoinVideoCreator = boost::intrusive_ptr<IFilterJoinVideo> (*)();
using FilterJoinAudioCreator = boost::intrusive_ptr<IFilterJoinAudio> (*)();
using FilterJoinRawCreator = boost::intrusive_ptr<IFilterJoinRaw> (*)();
using FilterSmartMapVideoCreator = boost::intrusive_ptr<IFilterSmartMapVideo> (*)();
using FilterSmartMapAudioCreator = boost::intrusive_ptr<IFilterSmartMapAudio> (*)(const FilterFactoryPtr& filterFactory);
using FilterRepeatVideoCreator = boost::intrusive_ptr<IFilterRepeatVideo> (*)(const StreamVideoPtr& input);
using FilterRepeatAudioCreator = boost::intrusive_ptr<IFilterRepeatAudio> (*)(const StreamAudioPtr& input);
using FilterVolumeDetectorCreator = boost::intrusive_ptr<IFilterVolumeDetector> (*)(const EffectFactoryPtr& effectFactory);
using FilterOverlayStreamCreator = boost::intrusive_ptr<IFilterOverlayStream> (*)(const StreamVideoPtr& input, const EffectFactoryPtr& effectFactory);
using FilterLosslessDetectorCreator = boost::intrusive_ptr<IFilterLosslessDetector> (*)(const StreamVideoPtr& first, const StreamVideoPtr& second);
///@}

///@{
// Creators registered under a settings class id, one type per media kind.
// They may carry state of their own, and get the client's settings object
// (whose class id selected them), the client's input and the factory's
// collaborators, each possibly empty. Threads and exceptions as for the typed
// creators: called on the asking thread with no lock held. Each creation calls
// the registered object itself, not a copy, so creations on several threads
// may call one creator at once: state it changes it guards itself.
using FilterAudioExCreator = std::function<StreamAudioPtr(const SettingsFilter& settings, const StreamAudioPtr& input, const EffectFactoryPtr& effectFactory,
                                                          const FilterFactoryPtr& filterFactory, const AlgorithmFactoryPtr& algorithmFactory)>;
using FilterVideoExCreator = std::function<StreamVideoPtr(const SettingsFilter& settings, const StreamVideoPtr& input, const EffectFactoryPtr& effectFactory,
                                                          const FilterFactoryPtr& filterFactory, const AlgorithmFactoryPtr& algorithmFactory,
                                                          const FactoryDataVideoPtr& factoryDataVideo)>;
using FilterSubtitleExCreator = std::function<StreamSubtitlePtr(const SettingsFilter& settings, const StreamSubtitlePtr& input, const EffectFactoryPtr& effectFactory,
                                                                const FilterFactoryPtr& filterFactory, const AlgorithmFactoryPtr& algorithmFactory)>;
using FilterRawExCreator = std::function<StreamRawPtr(const SettingsFilter& settings, const StreamRawPtr& input, const EffectFactoryPtr& effectFactory,
                                                      const FilterFactoryPtr& filterFactory, const AlgorithmFactoryPtr& algorithmFactory)>;
///@}

// What clients build filters with, by filter kind or by settings object.
// Every operation takes the implementation name last; ImplNames::DEFAULT
// picks the first implementation registered.
//
// Typed creation (CreateFilterResize to CreateFilterOverlayStream, and
// CreateFilterLosslessDetector), one operation per filter kind: each calls the
// creator that a plugin module registered for the kind under implName with
// the arguments the operation names, and returns that creator's result as it
// is, null included. When no creator of the kind has that name, it throws
// AlgorithmException whose ErrorDescription is implName, " for ", the kind's
// display name and " was not registered", as in "fast for Resize filter was
// not registered"; each operation gives its text.
//
// Class-id creation (CreateFilterAudioEx, CreateFilterVideoEx,
// CreateFilterSubtitleEx, CreateFilterRawEx), one operation per media kind:
// the class id of settings (settings.GetClassId()) selects the creators
// registered under it for the kind (RegisterFilterAudioEx and the others),
// implName one of them; it gets settings, input and the factory's
// collaborators, and its result is returned as it is, null included. The
// settings are only read during the call. Throws AlgorithmException "No
// filters registred with classId '<class id>'" when no module registered the
// class id for the kind, "<implName> for <class id> was not registered" when
// none registered the name under it, and std::bad_function_call when the
// creator chosen was registered empty.
//
// What a creator throws passes through every operation unchanged. Catch
// ProcException for every exception of the factories; the README shows what
// one carries (description, call stack, throw location).
//
// Threads: every operation may be called from any thread, also while plugin
// modules still register in the asynchronous load mode; a creation sees every
// registration that completed before it started, and never blocks on another
// creation or on a load. A creator runs on the asking thread with no lock
// held, and may call back into the factory.
class TARVEX_INTERFACE IFilterFactory : public IRefCountable {
public:
    // A Resize filter: the creator gets input and the effect factory. A miss
    // reads "<implName> for Resize filter was not registered".
    virtual boost::intrusive_ptr<IFilterResize> CreateFilterResize(const StreamVideoPtr& input, const std::string& implName) = 0;
    // A FrameRate filter: the creator gets input. A miss reads "<implName>
    // for FrameRate filter was not registered".
    virtual boost::intrusive_ptr<IFilterFrameRate> CreateFilterFrameRate(const StreamVideoPtr& input, const std::string& implName) = 0;
    // A Resample filter: the creator gets input and the effect factory. A miss
    // reads "<implName> for Resample filter was not registered".
    virtual boost::intrusive_ptr<IFilterResample> CreateFilterResample(const StreamAudioPtr& input, const std::string& implName) = 0;
    // An AudioHistogram filter: the creator gets input. A miss reads
    // "<implName> for AudioHistogram filter was not registered".
    virtual boost::intrusive_ptr<IFilterAudioHistogram> CreateFilterAudioHistogram(const StreamAudioPtr& input, const std::string& implName) = 0;
    // An audio mixer: the creator gets this factory, to create the mixer's
    // inputs with. A miss reads "<implName> for Audio mixer filter was not
    // registered".
    virtual boost::intrusive_ptr<IFilterAudioMixer> CreateFilterAudioMixer(const std::string& implName) = 0;
    // The audio-volume filter of input: CreateFilterAudioEx(input,
    // SettingsFilterAudioVolume(), implName) as an IFilterAudioVolume, null
    // when the creator's result is none. Throws as that call does:
    // AlgorithmException "No filters registred with classId
    // 'Tarvex.SettingsFilterAudioVolume'" when no module registered that class
    // id, "<implName> for Tarvex.SettingsFilterAudioVolume was not registered"
    // when none registered the name under it.
    virtual boost::intrusive_ptr<IFilterAudioVolume> CreateFilterAudioVolume(const StreamAudioPtr& input, const std::string& implName) = 0;
    // An AudioFormatter filter: the creator gets input and this factory's
    // algorithm factory. A miss reads "<implName> for AudioFormatter filter
    // was not registered".
    virtual boost::intrusive_ptr<IFilterAudioFormatter> CreateFilterAudioFormatter(const StreamAudioPtr& input, const std::string& implName) = 0;
    // A CutController for range of input: the creator gets range, then a
    // reference of its own to input. A miss reads "<implName> for
    // CutController filter was not registered".
    virtual boost::intrusive_ptr<IFilterCutController> CreateFilterCutController(StreamRawPtr input, const TimeRange& range, const std::string& implName) = 0;
    // A RepeatController: the creator gets nothing. A miss reads "<implName>
    // for RepeatController filter was not registered".
    virtual boost::intrusive_ptr<IFilterRepeatController> CreateFilterRepeatController(const std::string& implName) = 0;
    // A SubtitleDrawer of input: the creator gets this factory, input, the
    // effect factory and the subtitle library. A miss reads "<implName> for
    // SubtitleDrawer filter was not registered".
    virtual boost::intrusive_ptr<IFilterSubtitleDrawer> CreateFilterSubtitleDrawer(const StreamSubtitlePtr& input, const std::string& implName) = 0;
    // An ApplyEffectsVideo filter: the creator gets input and the effect
    // factory. A miss reads "<implName> for ApplyEffectsVideo filter was not
    // registered".
    virtual boost::intrusive_ptr<IFilterApplyEffectsVideo> CreateFilterApplyEffectsVideo(const StreamVideoPtr& input, const std::string& implName) = 0;
    // An ApplyEffectsAudio filter: the creator gets input and the effect
    // factory. A miss reads "<implName> for ApplyEffectsAudio filter was not
    // registered".
    virtual boost::intrusive_ptr<IFilterApplyEffectsAudio> CreateFilterApplyEffectsAudio(const StreamAudioPtr& input, const std::string& implName) = 0;
    // A CRCStreamController: the creator gets nothing. A miss reads
    // "<implName> for CRCStreamController was not registered".
    virtual boost::intrusive_ptr<IFilterCRCStreamController> CreateFilterCRCStreamController(const std::string& implName) = 0;
    // A CacheController: the creator gets nothing. A miss reads "<implName>
    // for CacheController filter was not registered".
    virtual boost::intrusive_ptr<IFilterCacheController> CreateFilterCacheController(const std::string& implName) = 0;
    // A CropDetector: the creator gets the effect factory. A miss reads
    // "<implName> for CropDetector was not registered".
    virtual boost::intrusive_ptr<IFilterCropDetector> CreateFilterCropDetector(const std::string& implName) = 0;
    // A SeekController: the creator gets nothing. A miss reads "<implName>
    // for SeekController filter was not registered".
    virtual boost::intrusive_ptr<IFilterSeekController> CreateFilterSeekController(const std::string& implName) = 0;
    // A JoinVideo filter: the creator gets nothing. A miss reads "<implName>
    // for JoinVideo filter was not registered".
    virtual boost::intrusive_ptr<IFilterJoinVideo> CreateFilterJoinVideo(const std::string& implName) = 0;
    // A JoinAudio filter: the creator gets nothing. A miss reads "<implName>
    // for JoinAudio filter was not registered".
    virtual boost::intrusive_ptr<IFilterJoinAudio> CreateFilterJoinAudio(const std::string& implName) = 0;
    // A JoinRaw filter: the creator gets nothing. A miss reads "<implName>
    // for JoinRaw filter was not registered".
    virtual boost::intrusive_ptr<IFilterJoinRaw> CreateFilterJoinRaw(const std::string& implName) = 0;
    // A SmartMap video filter: the creator gets nothing. A miss reads
    // "<implName> for SmartMap video filter was not registered".
    virtual boost::intrusive_ptr<IFilterSmartMapVideo> CreateFilterSmartMapVideo(const std::string& implName) = 0;
    // A SmartMap audio filter: the creator gets this factory. A miss reads
    // "<implName> for SmartMap audio filter was not registered".
    virtual boost::intrusive_ptr<IFilterSmartMapAudio> CreateFilterSmartMapAudio(const std::string& implName) = 0;
    // A RepeatVideo filter: the creator gets input. A miss reads "<implName>
    // for RepeatVideo filter was not registered".
    virtual boost::intrusive_ptr<IFilterRepeatVideo> CreateFilterRepeatVideo(const StreamVideoPtr& input, const std::string& implName) = 0;
    // A RepeatAudio filter: the creator gets input. A miss reads "<implName>
    // for RepeatAudio filter was not registered".
    virtual boost::intrusive_ptr<IFilterRepeatAudio> CreateFilterRepeatAudio(const StreamAudioPtr& input, const std::string& implName) = 0;
    // A VolumeDetector: the creator gets the effect factory. A miss reads
    // "<implName> for VolumeDetector was not registered".
    virtual boost::intrusive_ptr<IFilterVolumeDetector> CreateFilterVolumeDetector(const std::string& implName) = 0;
    // An OverlayStream filter: the creator gets input and the effect factory.
    // A miss reads "<implName> for OverlayStream filter was not registered".
    virtual boost::intrusive_ptr<IFilterOverlayStream> CreateFilterOverlayStream(const StreamVideoPtr& input, const std::string& implName) = 0;

    // An audio filter of input by settings: the creator gets settings, input,
    // the effect factory, this factory and the algorithm factory.
    virtual StreamAudioPtr CreateFilterAudioEx(const StreamAudioPtr& input, const SettingsFilter& settings, const std::string& implName) = 0;
    // An audio source by settings: the creator gets settings and empty
    // pointers for the input and every collaborator. Throws as the form with
    // an input does.
    virtual StreamAudioPtr CreateFilterAudioEx(const SettingsFilter& settings, const std::string& implName) = 0;
    // A video filter of input by settings: the creator gets settings, input,
    // the effect factory, this factory, the algorithm factory and the video
    // factory data that Create was given. Throws as CreateFilterAudioEx does,
    // for the video registrations (RegisterFilterVideoEx).
    virtual StreamVideoPtr CreateFilterVideoEx(const StreamVideoPtr& input, const SettingsFilter& settings, const std::string& implName) = 0;
    // A subtitle filter of input by settings: the creator gets settings,
    // input, the effect factory, this factory and the algorithm factory.
    // Throws as CreateFilterAudioEx does, for RegisterFilterSubtitleEx's
    // registrations.
    virtual StreamSubtitlePtr CreateFilterSubtitleEx(const StreamSubtitlePtr& input, const SettingsFilter& settings, const std::string& implName) = 0;
    // A raw-stream filter of input by settings: the creator gets settings,
    // input, the effect factory, this factory and the algorithm factory.
    // Throws as CreateFilterAudioEx does, for RegisterFilterRawEx's
    // registrations.
    virtual StreamRawPtr CreateFilterRawEx(const StreamRawPtr& input, const SettingsFilter& settings, const std::string& implName) = 0;

    // A LosslessDetector, which compares two video streams: the creator gets
    // first and second. Typed creation like the operations above; a miss
    // reads "<implName> for LosslessDetector was not registered".
    virtual boost::intrusive_ptr<IFilterLosslessDetector> CreateFilterLosslessDetector(const StreamVideoPtr& first, const StreamVideoPtr& second,
                                                                                       const std::string& implName) = 0;

protected:
    ~IFilterFactory() override = default;
};

// What a "FilterRegistrator" entry point receives. Registries only grow; the
// first registration of a name wins. The destructor comes first in the
// virtual table, then the operations in declaration order.
//
// Valid only during the entry point's call, on the thread that runs it; in
// the asynchronous load mode the entry points of one batch register at the
// same time, and that is safe. A registration copies the name and the
// creator and never calls the creator.
class TARVEX_INTERFACE IFilterFactoryRegistrator {
protected:
    virtual ~IFilterFactoryRegistrator() = default;

public:
    IFilterFactoryRegistrator() = default;
    IFilterFactoryRegistrator(const IFilterFactoryRegistrator&) = delete;
    IFilterFactoryRegistrator& operator=(const IFilterFactoryRegistrator&) = delete;

    ///@{
    // Typed registration: adds creator under implName to the kind's list. A
    // null creator is ignored; a name registered again keeps its first creator.
    virtual void RegisterFilterResize(const std::string& implName, FilterResizeCreator creator) = 0;
    virtual void RegisterFilterFrameRate(const std::string& implName, FilterFrameRateCreator creator) = 0;
    virtual void RegisterFilterResample(const std::string& implName, FilterResampleCreator creator) = 0;
    virtual void RegisterFilterAudioHistogram(const std::string& implName, FilterAudioHistogramCreator creator) = 0;
    virtual void RegisterFilterAudioMixer(const std::string& implName, FilterAudioMixerCreator creator) = 0;
    virtual void RegisterFilterAudioFormatter(const std::string& implName, FilterAudioFormatterCreator creator) = 0;
    virtual void RegisterFilterCutController(const std::string& implName, FilterCutControllerCreator creator) = 0;
    virtual void RegisterFilterRepeatController(const std::string& implName, FilterRepeatControllerCreator creator) = 0;
    virtual void RegisterFilterSubtitleDrawer(const std::string& implName, FilterSubtitleDrawerCreator creator) = 0;
    // Orphan: a kind with a registry and this registration, but no creation
    // operation: IFilterFactory creates no Orphan, so what a module registers
    // here is kept (the inspector lists it) and never created by a host.
    virtual void RegisterFilterOrphan(const std::string& implName, FilterOrphanCreator creator) = 0;
    virtual void RegisterFilterApplyEffectsVideo(const std::string& implName, FilterApplyEffectsVideoCreator creator) = 0;
    virtual void RegisterFilterApplyEffectsAudio(const std::string& implName, FilterApplyEffectsAudioCreator creator) = 0;
    virtual void RegisterFilterCRCStreamController(const std::string& implName, FilterCRCStreamControllerCreator creator) = 0;
    virtual void RegisterFilterCacheController(const std::string& implName, FilterCacheControllerCreator creator) = 0;
    virtual void RegisterFilterCropDetector(const std::string& implName, FilterCropDetectorCreator creator) = 0;
    virtual void RegisterFilterSeekController(const std::string& implName, FilterSeekControllerCreator creator) = 0;
    virtual void RegisterFilterJoinVideo(const std::string& implName, FilterJoinVideoCreator creator) = 0;
    virtual void RegisterFilterJoinAudio(const std::string& implName, FilterJoinAudioCreator creator) = 0;
    virtual void RegisterFilterJoinRaw(const std::string& implName, FilterJoinRawCreator creator) = 0;
    virtual void RegisterFilterSmartMapVideo(const std::string& implName, FilterSmartMapVideoCreator creator) = 0;
    virtual void RegisterFilterSmartMapAudio(const std::string& implName, FilterSmartMapAudioCreator creator) = 0;
    virtual void RegisterFilterRepeatVideo(const std::string& implName, FilterRepeatVideoCreator creator) = 0;
    virtual void RegisterFilterRepeatAudio(const std::string& implName, FilterRepeatAudioCreator creator) = 0;
    virtual void RegisterFilterVolumeDetector(const std::string& implName, FilterVolumeDetectorCreator creator) = 0;
    virtual void RegisterFilterOverlayStream(const std::string& implName, FilterOverlayStreamCreator creator) = 0;
    virtual void RegisterFilterLosslessDetector(const std::string& implName, FilterLosslessDetectorCreator creator) = 0;
    ///@}

    ///@{
    // Class-id registration: adds creator under implName to the list of
    // classId, the GetClassId() text of the settings class it serves. An empty
    // creator is kept and throws std::bad_function_call when a creation
    // picks it.
    virtual void RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator creator) = 0;
    virtual void RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator creator) = 0;
    virtual void RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator creator) = 0;
    virtual void RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator creator) = 0;
    ///@}
};

} // namespace Tarvex::Proc
