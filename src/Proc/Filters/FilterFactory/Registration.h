#pragma once

// Registration: one entry of what FilterFactory::GetRegistrations and
// AlgorithmFactory::GetRegistrations list.

#include <string>

namespace Tarvex::Proc {

// One registration a factory holds, as its creations see it.
struct Registration {
    // The typed kind's display name ("Resize filter", the text its misses
    // name), the settings class id of a class-id registration, or
    // "AudioFormatter" for the algorithm factory's creator.
    std::string kind;
    // The implementation name it was registered under.
    std::string implName;
    // The base name of the module whose entry point registered it
    // ("FiltersBase"); empty for a registration made outside a load.
    std::string module;
    // True when a creation of the kind with ImplNames::DEFAULT picks it now.
    bool isDefault = false;

    // Equal when every member is.
    bool operator==(const Registration&) const = default;
};

} // namespace Tarvex::Proc
