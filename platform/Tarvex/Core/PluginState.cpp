// The text form of PluginState, for log lines and messages.
#include <Tarvex/Core/PluginInfo.h>

#include <ostream>

namespace Tarvex::Core::Details {

// Gives each known state its enumerator's name, and the stream operator prints that same text.
std::string ToString(PluginState state)
{
    switch (state) {
    case PluginState::Pending:
        return "Pending";
    case PluginState::Loaded:
        return "Loaded";
    case PluginState::LoadFailed:
        return "LoadFailed";
    case PluginState::RegistrationFailed:
        return "RegistrationFailed";
    }
    // Reached by a value no case names, such as one cast from an integer: 7 gives
    // "PluginState(7)".
    return "PluginState(" + std::to_string(static_cast<std::int32_t>(state)) + ")";
}

std::ostream& operator<<(std::ostream& out, PluginState state)
{
    return out << ToString(state);
}

} // namespace Tarvex::Core::Details
