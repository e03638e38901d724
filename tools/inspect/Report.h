#pragma once

// Report: modules, their registrations and the creations, as the inspector
// found them.

#include "Log.h"

#include <Tarvex/Core/PluginLoader.h>

#include <boost/json/fwd.hpp>
#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvex::Inspect {

// Where a registration went: a filter factory's typed or class-id registry,
// or the algorithm factory's creator slot. Factory: a default creation's entry
// that stands for FilterFactory::Create itself.
enum class Registry { Typed, ClassId, Algorithm, Factory };

// What became of one module's entry point. Skipped (never reported): an extra
// module that exports only the other factory's entry point.
enum class Outcome { Loaded, LoadFailed, RegistrationFailed, Disabled, Crashed, TimedOut, Error, Skipped };

// The names the reports use: "typed", "classId", "algorithm", "factory";
// "Loaded", "LoadFailed" and so on.
std::string_view Name(Registry registry);
std::string_view Name(Outcome outcome);
// "sync" or "async".
std::string_view Name(Core::PluginLoader::LoadMode mode);

// One registration that a module made through its entry point.
struct Registration {
    Registry registry = Registry::Typed;
    std::string kind{};     // "Resize" ..., "AudioEx" ..., "AudioFormatter"
    std::string classId{};  // class-id registrations only
    std::string implName{};
    // Chosen by ImplNames::DEFAULT in a factory, which loads its plugin list
    // and then the extra modules (the algorithm factory keeps the last
    // registration).
    bool isDefault = false;
};

// What became of one module and one of its entry points.
struct ModuleReport {
    std::string module{};
    std::string entryPoint{};
    std::string file{}; // the module file the load looked for: in the plugin folder, or an extra module's in the plugin path
    Outcome outcome = Outcome::Error;
    std::optional<std::int64_t> loadTimeNs{};         // successful loads only
    std::optional<std::int64_t> registrationTimeNs{}; // successful loads only
    std::string error{}; // the loader's error description, or how the inspection ended
    std::vector<Registration> registrations{};
    ChildLog log{}; // what the module's child process wrote to its standard output and error

    bool Failed() const;
};

// One default creation of --create.
struct CreationReport {
    // As in Registration (Typed also for AudioVolume), or Factory for
    // FilterFactory::Create itself.
    Registry registry = Registry::Typed;
    std::string kind{};
    std::string classId{};
    std::string implName{}; // ImplNames::DEFAULT, or the NAME of --create KIND=NAME
    // The module whose creator the factory's registrations say the creation
    // uses; empty when none does or the factory is not built yet.
    std::string module{};
    bool ok = false;
    std::string error{};    // the exception's description, or what went wrong
    std::string location{}; // the exception's throw location, when it has one
};

struct Report {
    std::string pluginDir{};
    std::vector<std::string> pluginPath{}; // the folders searched for the extra modules first, those refused left out
    Core::PluginLoader::LoadMode loadMode = Core::PluginLoader::LoadMode::Synchronous;
    std::vector<ModuleReport> modules{};
    std::optional<std::vector<CreationReport>> creations{}; // with --create
    std::vector<std::string> notes{};

    bool Failed() const;
};

// JSON form with stable keys; the child processes use it to send results back.
// Texts from outside are carried byte for byte (JsonText.h).
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& json, const Registration& registration);
Registration tag_invoke(const boost::json::value_to_tag<Registration>&, const boost::json::value& json);
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& json, const ModuleReport& module);
ModuleReport tag_invoke(const boost::json::value_to_tag<ModuleReport>&, const boost::json::value& json);
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& json, const CreationReport& creation);
CreationReport tag_invoke(const boost::json::value_to_tag<CreationReport>&, const boost::json::value& json);
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& json, const Report& report);

} // namespace Tarvex::Inspect
