// Report: the names of its states, whether a run failed, and the JSON form in
// which reports travel and are printed.
#include "Report.h"

#include "JsonText.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

// In the order of the enums.
constexpr std::array<std::string_view, 4> kRegistryNames = {"typed", "classId", "algorithm", "factory"};
constexpr std::array<std::string_view, 8> kOutcomeNames = {"Loaded", "LoadFailed", "RegistrationFailed", "Disabled", "Crashed", "TimedOut", "Error", "Skipped"};
// These compare counts only: Factory is 3, so 4 names; Skipped is 7, so 8. Two swapped names would
// still compile, and an enumerator added after the last one needs the assert to name it instead.
static_assert(kRegistryNames.size() == static_cast<std::size_t>(Registry::Factory) + 1);
static_assert(kOutcomeNames.size() == static_cast<std::size_t>(Outcome::Skipped) + 1);

// The enum value that key names; std::invalid_argument for an unknown name.
template <class Enum, std::size_t N>
Enum EnumFrom(const std::array<std::string_view, N>& names, const json::object& object, json::string_view key)
{
    // A missing key or a value that is not a string throws here, before the lookup.
    const std::string_view name = object.at(key).as_string();
    const auto found = std::ranges::find(names, name);
    if (found == names.end()) {
        throw std::invalid_argument("unknown " + std::string(key) + " " + std::string(name));
    }
    // The position in the table is the enum value: "Crashed" is found at index 4, which is
    // Outcome::Crashed.
    return static_cast<Enum>(found - names.begin());
}

// An absent time is written as null, not 0, so the key is present either way and a measured 0
// stays distinct.
json::value Optional(const std::optional<std::int64_t>& value)
{
    return value ? json::value(*value) : json::value(nullptr);
}

std::optional<std::int64_t> OptionalFrom(const json::value& value)
{
    // Only null means absent. A value that is not a number, or does not fit the type exactly,
    // throws.
    return value.is_null() ? std::nullopt : std::optional<std::int64_t>(value.to_number<std::int64_t>());
}

} // namespace

std::string_view Name(Registry registry)
{
    // at() checks the index, so a value outside the enum throws std::out_of_range instead of
    // reading past the table.
    return kRegistryNames.at(static_cast<std::size_t>(registry));
}

std::string_view Name(Outcome outcome)
{
    return kOutcomeNames.at(static_cast<std::size_t>(outcome));
}

std::string_view Name(Core::PluginLoader::LoadMode mode)
{
    return mode == Core::PluginLoader::LoadMode::Asynchronous ? "async" : "sync";
}

bool ModuleReport::Failed() const
{
    // A disabled module is an accepted result. Every other outcome except Loaded counts as failed,
    // including Error, which a ModuleReport holds until it is given another.
    return outcome != Outcome::Loaded && outcome != Outcome::Disabled;
}

bool Report::Failed() const
{
    const bool moduleFailed = std::ranges::any_of(modules, &ModuleReport::Failed);
    // Without creations the && stops before the optional is dereferenced; an empty list does not
    // fail the report either.
    const bool creationFailed = creations && std::ranges::any_of(*creations, [](const CreationReport& creation) { return !creation.ok; });
    return moduleFailed || creationFailed;
}

void tag_invoke(const json::value_from_tag&, json::value& json, const Registration& registration)
{
    json::object& object = json.emplace_object();
    object["registry"] = Name(registration.registry);
    PutText(object, "kind", registration.kind);
    PutText(object, "classId", registration.classId);
    PutText(object, "implName", registration.implName);
    object["default"] = registration.isDefault;
}

Registration tag_invoke(const json::value_to_tag<Registration>&, const json::value& json)
{
    const json::object& object = json.as_object();
    // Filled by position, so the order must follow the members of Registration. The three texts
    // share a type: swapping two of them would compile and mix up the fields.
    return {EnumFrom<Registry>(kRegistryNames, object, "registry"), GetText(object, "kind"), GetText(object, "classId"), GetText(object, "implName"),
            object.at("default").as_bool()};
}

void tag_invoke(const json::value_from_tag&, json::value& json, const ModuleReport& module)
{
    json::object& object = json.emplace_object();
    PutText(object, "module", module.module);
    PutText(object, "entryPoint", module.entryPoint);
    PutText(object, "file", module.file);
    object["outcome"] = Name(module.outcome);
    object["loadTimeNs"] = Optional(module.loadTimeNs);
    object["registrationTimeNs"] = Optional(module.registrationTimeNs);
    PutText(object, "error", module.error);
    // Converts element by element through the Registration overload above; a module that
    // registered nothing gets an empty array.
    object["registrations"] = json::value_from(module.registrations);
    // The log travels as three keys, its start, the amount left out and its end, which the reading
    // side puts back together in the same order.
    PutText(object, "log", module.log.start);
    object["logLeftOut"] = module.log.leftOut;
    PutText(object, "logEnd", module.log.end);
}

ModuleReport tag_invoke(const json::value_to_tag<ModuleReport>&, const json::value& json)
{
    const json::object& object = json.as_object();
    // By position again: a new member of ModuleReport needs its value at the matching place here
    // and its key in the writer above, or at() throws when the report is read back.
    return {GetText(object, "module"),
            GetText(object, "entryPoint"),
            GetText(object, "file"),
            EnumFrom<Outcome>(kOutcomeNames, object, "outcome"),
            OptionalFrom(object.at("loadTimeNs")),
            OptionalFrom(object.at("registrationTimeNs")),
            GetText(object, "error"),
            json::value_to<std::vector<Registration>>(object.at("registrations")),
            {GetText(object, "log"), object.at("logLeftOut").to_number<std::uint64_t>(), GetText(object, "logEnd")}};
}

void tag_invoke(const json::value_from_tag&, json::value& json, const CreationReport& creation)
{
    json::object& object = json.emplace_object();
    object["registry"] = Name(creation.registry);
    PutText(object, "kind", creation.kind);
    PutText(object, "classId", creation.classId);
    PutText(object, "implName", creation.implName);
    PutText(object, "module", creation.module);
    object["ok"] = creation.ok;
    PutText(object, "error", creation.error);
    PutText(object, "location", creation.location);
}

CreationReport tag_invoke(const json::value_to_tag<CreationReport>&, const json::value& json)
{
    const json::object& object = json.as_object();
    // Same order as the members of CreationReport, with ok between module and error.
    return {EnumFrom<Registry>(kRegistryNames, object, "registry"),
            GetText(object, "kind"),
            GetText(object, "classId"),
            GetText(object, "implName"),
            GetText(object, "module"),
            object.at("ok").as_bool(),
            GetText(object, "error"),
            GetText(object, "location")};
}

void tag_invoke(const json::value_from_tag&, json::value& json, const Report& report)
{
    json::object& object = json.emplace_object();
    PutText(object, "pluginDir", report.pluginDir);
    // This reference points into object, and adding another key may move the elements. The array
    // is therefore filled completely before loadMode is added.
    json::array& pluginPath = object["pluginPath"].emplace_array();
    for (const std::string& folder : report.pluginPath) {
        // PutText writes under a key of an object, while the array needs the bare value, so each
        // folder goes through a temporary object and is taken out again.
        json::object text;
        PutText(text, "folder", folder);
        pluginPath.push_back(text.at("folder"));
    }
    object["loadMode"] = Name(report.loadMode);
    object["modules"] = json::value_from(report.modules);
    // Null says that no creations were asked for; an empty array says that they were and there
    // were none.
    object["creations"] = report.creations ? json::value_from(*report.creations) : json::value(nullptr);
    json::array& notes = object["notes"].emplace_array();
    for (const std::string& note : report.notes) {
        // A note is the inspector's own sentence, printed only: escaped when it
        // names a module whose name is not UTF-8.
        json::object text;
        PutText(text, "note", note);
        notes.push_back(text.at("note"));
    }
    // Worked out from the modules and creations, not stored: Loaded and Disabled modules alone
    // give true, while one TimedOut module or one creation that is not ok gives false.
    object["ok"] = !report.Failed();
}

} // namespace Tarvex::Inspect
