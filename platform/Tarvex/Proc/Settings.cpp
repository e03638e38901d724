// The out-of-line members of the settings classes.
#include <Tarvex/Proc/Settings.h>

namespace Tarvex::Proc {

SettingsFilter::~SettingsFilter() = default;

const std::string SettingsFilterAudioVolume::CLASS_ID = "Tarvex.SettingsFilterAudioVolume";

const std::string& SettingsFilterAudioVolume::GetClassId() const
{
    return CLASS_ID;
}

} // namespace Tarvex::Proc
