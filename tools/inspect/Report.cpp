// Report: whether a run failed, and the JSON form in which reports travel
// and are printed.
#include "Report.h"

#include <boost/json.hpp>

#include <algorithm>

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

json::value Optional(const std::optional<std::int64_t>& value)
{
    return value ? json::value(*value) : json::value(nullptr);
}

std::optional<std::int64_t> OptionalFrom(const json::value& value)
{
    return value.is_null() ? std::nullopt : std::optional<std::int64_t>(value.to_number<std::int64_t>());
}

std::string String(const json::object& object, json::string_view key)
{
    return json::value_to<std::string>(object.at(key));
}

} // namespace

bool ModuleReport::Failed() const
{
    return outcome != "Loaded" && outcome != "Disabled";
}

bool Report::Failed() const
{
    const bool moduleFailed = std::ranges::any_of(modules, &ModuleReport::Failed);
    const bool creationFailed = creations && std::ranges::any_of(*creations, [](const CreationReport& creation) { return !creation.ok; });
    return moduleFailed || creationFailed;
}

void tag_invoke(const json::value_from_tag&, json::value& json, const Registration& registration)
{
    json = {{"registry", registration.registry},
            {"kind", registration.kind},
            {"classId", registration.classId},
            {"implName", registration.implName},
            {"default", registration.isDefault}};
}

Registration tag_invoke(const json::value_to_tag<Registration>&, const json::value& json)
{
    const json::object& object = json.as_object();
    return {String(object, "registry"), String(object, "kind"), String(object, "classId"), String(object, "implName"), object.at("default").as_bool()};
}

void tag_invoke(const json::value_from_tag&, json::value& json, const ModuleReport& module)
{
    json = {{"module", module.module},
            {"entryPoint", module.entryPoint},
            {"outcome", module.outcome},
            {"loadTimeNs", Optional(module.loadTimeNs)},
            {"registrationTimeNs", Optional(module.registrationTimeNs)},
            {"error", module.error},
            {"registrations", json::value_from(module.registrations)}};
}

ModuleReport tag_invoke(const json::value_to_tag<ModuleReport>&, const json::value& json)
{
    const json::object& object = json.as_object();
    return {String(object, "module"),
            String(object, "entryPoint"),
            String(object, "outcome"),
            OptionalFrom(object.at("loadTimeNs")),
            OptionalFrom(object.at("registrationTimeNs")),
            String(object, "error"),
            json::value_to<std::vector<Registration>>(object.at("registrations"))};
}

void tag_invoke(const json::value_from_tag&, json::value& json, const CreationReport& creation)
{
    json = {{"registry", creation.registry}, {"kind", creation.kind},   {"classId", creation.classId},
            {"ok", creation.ok},             {"error", creation.error}, {"location", creation.location}};
}

CreationReport tag_invoke(const json::value_to_tag<CreationReport>&, const json::value& json)
{
    const json::object& object = json.as_object();
    return {String(object, "registry"), String(object, "kind"),  String(object, "classId"),
            object.at("ok").as_bool(),  String(object, "error"), String(object, "location")};
}

void tag_invoke(const json::value_from_tag&, json::value& json, const Report& report)
{
    json = {{"pluginDir", report.pluginDir},
            {"loadMode", report.loadMode},
            {"modules", json::value_from(report.modules)},
            {"creations", report.creations ? json::value_from(*report.creations) : json::value(nullptr)},
            {"notes", json::value_from(report.notes)},
            {"ok", !report.Failed()}};
}

} // namespace Tarvex::Inspect
