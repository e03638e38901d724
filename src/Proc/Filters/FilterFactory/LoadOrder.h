#pragma once

// Not for hosts: installed only because FilterFactory.h needs it.
// LoadOrder, the place of a registration in load order, and
// LoadOrderCounter, which gives each registration of a factory its place.

#include "Core/PluginLoader/LoadPosition.h"

#include <compare>
#include <cstdint>

namespace Tarvex::Proc::Details {

// Where a registration stands: by the position in its batch of the module
// that made it, then by its factory's count of registrations. A registration
// made on no load task has Core::Details::kNoLoadPosition and so follows the
// positioned ones, in registration order.
struct LoadOrder {
    std::uint32_t position = Core::Details::kNoLoadPosition; // the module's place in its batch
    std::uint64_t sequence = 0;                              // the factory's count of registrations before this one

    // Position first, then sequence.
    auto operator<=>(const LoadOrder&) const = default;
};

// Counts the registrations of one factory and gives each its LoadOrder. Not
// synchronised: the factory calls it under the mutex its registrations take.
class LoadOrderCounter {
public:
    // The place of a registration arriving now from the module at position.
    LoadOrder Next(std::uint32_t position) noexcept { return LoadOrder{position, m_registrations++}; }

private:
    std::uint64_t m_registrations = 0;
};

} // namespace Tarvex::Proc::Details
