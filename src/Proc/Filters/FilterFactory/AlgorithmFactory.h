#pragma once

// AlgorithmFactory: builds audio formatters with the creator its plugin
// module registered.

#include "Proc/Filters/FilterFactory/LoadOrder.h"

#include <Tarvex/FilterFactoryExport.h>
#include <Tarvex/Proc/IAlgorithmFactory.h>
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

    // Calls the registered creator and returns its result. Throws
    // AlgorithmException ("AudioFormatter was not registered") while there is
    // none. Any thread, also while the creator is being replaced.
    boost::intrusive_ptr<IAudioFormatter> CreateAudioFormatter() override;

private:
    AlgorithmFactory() = default;
    ~AlgorithmFactory() override = default;

    void RegisterAudioFormatter(const std::string& implName, AudioFormatterCreator creator) override;

    // Written by a loader task while clients may read it.
    std::atomic<AudioFormatterCreator> m_audioFormatterCreator{nullptr};

    // Serialises the registrations; creations never take it. Guarded by it:
    // the registrations' places and the place of the creator kept.
    std::mutex m_registrationMutex;
    Details::LoadOrderCounter m_loadOrder;
    Details::LoadOrder m_creatorOrder{0, 0};
};

} // namespace Tarvex::Proc
