// The inspector's streams and host objects: one stand-in each.
#include "Inputs.h"

#include <HostStandIns.h>

namespace Tarvex::Inspect {

using namespace Proc;

Inputs::Inputs()
    : video(new StandInVideoStream),
      audio(new StandInAudioStream),
      subtitle(new StandInSubtitleStream),
      raw(new StandInRawStream),
      effectFactory(new StandInEffectFactory),
      factoryDataVideo(new StandInFactoryDataVideo),
      assLibrary(new StandInASSLibrary)
{
}

} // namespace Tarvex::Inspect
