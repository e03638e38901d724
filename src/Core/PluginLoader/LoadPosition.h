#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h and LoadOrder.h need it.
// The load an entry point runs in, as the registries record it: the place in
// its batch of a module that an asynchronous load task loads, which they order
// registrations by, and in either load mode the name of the module. The
// loader hands it to a registrator that records it (LoadRegistrator), which
// passes the module a registrator of that one load: so every registration
// made through it carries the load, whichever thread the module makes it on.
// Plugins see nothing of it.

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace Tarvex::Core::Details {

// The position of a registration made on no asynchronous load task.
inline constexpr std::uint32_t kNoLoadPosition = std::numeric_limits<std::uint32_t>::max();

// One module's load: its place in an asynchronous batch, or kNoLoadPosition,
// and its base name, or null outside a load.
struct ModuleLoad {
    std::uint32_t position = kNoLoadPosition;
    const std::string* module = nullptr;

    // The module's name; empty outside a load.
    std::string Module() const { return module ? *module : std::string(); }
};

// A registrator of interface T whose registrations record their load. The
// loader calls each entry point through CallEntryPoint, which hands it a
// registrator of T bound to load, valid while the entry point runs.
template <class T>
class LoadRegistrator : public T {
public:
    virtual void CallEntryPoint(void (*entryPoint)(T*), const ModuleLoad& load) = 0;

protected:
    ~LoadRegistrator() override = default;
};

// Calls entryPoint with registrator, through CallEntryPoint with load when
// registrator is a LoadRegistrator; any other registrator, a host's own, is
// handed as it is.
template <class T>
void CallEntryPoint(void (*entryPoint)(T*), T* registrator, const ModuleLoad& load)
{
    if constexpr (std::is_polymorphic_v<T>) {
        if (auto* recording = dynamic_cast<LoadRegistrator<T>*>(registrator)) {
            recording->CallEntryPoint(entryPoint, load);
            return;
        }
    }
    entryPoint(registrator);
}

} // namespace Tarvex::Core::Details
