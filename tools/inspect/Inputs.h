#pragma once

// Inputs: the objects the inspector hands to creations in place of a host's,
// the stand-ins of HostStandIns.h.

#include <Tarvex/Proc/IFilterFactory.h>


namespace Tarvex::Inspect {

// The inspector's own minimal objects, handed to the factory and to the
// creation operations where a host would hand its real ones.
struct Inputs {
    Inputs();

    Proc::StreamVideoPtr video;
    Proc::StreamAudioPtr audio;
    Proc::StreamSubtitlePtr subtitle;
    Proc::StreamRawPtr raw;
    Proc::EffectFactoryPtr effectFactory;
    // The factory refers to this pointer object: it must outlive the factory.
    Proc::FactoryDataVideoPtr factoryDataVideo;
    Proc::ASSLibraryPtr assLibrary;
};

} // namespace Tarvex::Inspect
