#pragma once

// AlgorithmFactory: builds audio formatters with the creator its plugin
// module registered.

#include "Proc/Filters/FilterFactory/CreatorList.h"
#include "Proc/Filters/FilterFactory/LoadOrder.h"
#include "Proc/Filters/FilterFactory/Registration.h"

#include <Tarvex/FilterFactoryExport.h>
#include <Tarvex/Proc/IAlgorithmFactory.h>
#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/RefCount.h>

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Tarvex::Proc {

// Builds audio formatters with the one creator that its plugin modules
// registered: of several, the one latest in load order (LoadOrder), as a
// synchronous load leaves it. The registrator base is private: only the
// loader, handed it by Create, registers.
class AlgorithmFactory final : public RefCounted<IAlgorithmFactory>, private IAlgorithmFactoryRegistrator {
public:
    // Loads GetPluginList() and then the loader's extra modules with the
    // "AlgorithmRegistrator" entry point through the loader of the empty group
    // and returns the only reference. In the asynchronous load mode the
    // creator may arrive after Create has returned.
    TARVEX_FILTERFACTORY_EXPORT static boost::intrusive_ptr<IAlgorithmFactory> Create();
    // {"FiltersCodec"}
    TARVEX_FILTERFACTORY_EXPORT static std::vector<std::string> GetPluginList();
    // Every audio-formatter registration factory holds, in load order, of
    // kind "AudioFormatter"; the one CreateAudioFormatter calls now is marked
    // isDefault, none while that one is a null creator. Takes no lock that a
    // creation or a registration takes and allocates only the result. Raises
    // FilterException for a null factory or one not made by Create. Any
    // thread.
    TARVEX_FILTERFACTORY_EXPORT static std::vector<Registration> GetRegistrations(const AlgorithmFactoryPtr& factory);

    // Calls the registered creator and returns its result. Throws
    // AlgorithmException ("AudioFormatter was not registered") while there is
    // none. Any thread, also while the creator is being replaced.
    boost::intrusive_ptr<IAudioFormatter> CreateAudioFormatter() override;

private:
    AlgorithmFactory() = default;
    ~AlgorithmFactory() override = default;

    void RegisterAudioFormatter(const std::string& implName, AudioFormatterCreator creator) override;

    // Every registration in load order; the entry whose creator creations
    // call, which a loader task may replace while clients read it.
    Details::LiveCreatorList<AudioFormatterCreator> m_audioFormatters;
    std::atomic<const CreatorEntry<AudioFormatterCreator>*> m_audioFormatter{nullptr};

    // Serialises the registrations; creations never take it. Guarded by it:
    // the registrations' places and the place of the entry kept.
    std::mutex m_registrationMutex;
    Details::LoadOrderCounter m_loadOrder;
    Details::LoadOrder m_creatorOrder{0, 0};
};

} // namespace Tarvex::Proc
