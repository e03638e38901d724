#pragma once

// Report: modules, their registrations and the creations, as the inspector
// found them.

#include <boost/json/fwd.hpp>
#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

// One registration that a module made through its entry point.
struct Registration {
    std::string registry{}; // "typed", "classId" or "algorithm"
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
    // Loaded, LoadFailed, RegistrationFailed, Disabled, Crashed, TimedOut or
    // Error; Skipped (never reported) for an extra module that exports only
    // the other factory's entry point.
    std::string outcome{};
    std::optional<std::int64_t> loadTimeNs{};         // successful loads only
    std::optional<std::int64_t> registrationTimeNs{}; // successful loads only
    std::string error{}; // the loader's error description, or how the inspection ended
    std::vector<Registration> registrations{};

    bool Failed() const;
};

// One default creation of --create.
struct CreationReport {
    // As in Registration ("typed" also for AudioVolume), or "factory" for
    // FilterFactory::Create itself.
    std::string registry{};
    std::string kind{};
    std::string classId{};
    bool ok = false;
    std::string error{};    // the exception's description, or what went wrong
    std::string location{}; // the exception's throw location, when it has one
};

struct Report {
    std::string pluginDir{};
    std::string loadMode{};
    std::vector<ModuleReport> modules{};
    std::optional<std::vector<CreationReport>> creations{}; // with --create
    std::vector<std::string> notes{};

    bool Failed() const;
};

// JSON form with stable keys; the child processes use it to send results back.
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& json, const Registration& registration);
Registration tag_invoke(const boost::json::value_to_tag<Registration>&, const boost::json::value& json);
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& json, const ModuleReport& module);
ModuleReport tag_invoke(const boost::json::value_to_tag<ModuleReport>&, const boost::json::value& json);
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& json, const CreationReport& creation);
CreationReport tag_invoke(const boost::json::value_to_tag<CreationReport>&, const boost::json::value& json);
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& json, const Report& report);

} // namespace Tarvex::Inspect
