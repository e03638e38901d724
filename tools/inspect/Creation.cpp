// The real factories of the inspected modules: their registrations, and the
// creations of --create through them.
#include "Creation.h"

#include "Failure.h"
#include "FilterKind.h"
#include "KindCreation.h"
#include "Inputs.h"
#include "Inspection.h"
#include "Table.h"

#include "JsonText.h"

#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <HostStandIns.h>
#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/Proc/Config.h>

#include <boost/json.hpp>

#include <iostream>
#include <optional>
#include <set>
#include <tuple>

namespace json = boost::json;

namespace Tarvex::Inspect {

namespace {

using namespace Proc;

// Picks the factory operation by the registered kind, with the input stream that fits it. The
// result only says whether an object came back: the object itself is released before the return.
// Exceptions pass through to CreateAll.
bool CreateByClassId(IFilterFactory& factory, const Inputs& in, const std::string& kind, const SettingsFilter& settings, const std::string& implName)
{
    if (kind == "AudioEx") {
        return bool(factory.CreateFilterAudioEx(in.audio, settings, implName));
    }
    if (kind == "VideoEx") {
        return bool(factory.CreateFilterVideoEx(in.video, settings, implName));
    }
    if (kind == "SubtitleEx") {
        return bool(factory.CreateFilterSubtitleEx(in.subtitle, settings, implName));
    }
    // Reached for every kind not tested above, so a new class id kind needs its own branch before
    // this line.
    return bool(factory.CreateFilterRawEx(in.raw, settings, implName));
}

// Asynchronous loads go on after Create has returned: collect them all, so that
// every creation sees every registration.
void WaitForLoads()
{
    // The state itself is not used; asking for it is what waits for the module's load.
    for (const std::string& module : FilterLoadOrder()) {
        Core::PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP).GetPluginState(module);
    }
    // The algorithm modules load through another loader, the one of the empty group name, so they
    // are waited for separately.
    for (const std::string& module : AlgorithmLoadOrder()) {
        Core::PluginLoader::Instance(std::string()).GetPluginState(module);
    }
}

// Carries out one planned creation. The registry decides first, because kind means something
// different in each: an Ex kind for a class id, a filter's name for a typed creation. False means
// that the factory returned null; an exception is left to the caller.
bool Create(const CreationReport& creation, IFilterFactory& factory, IAlgorithmFactory& algorithms, const Inputs& in)
{
    // The algorithm factory's operation takes no name, so implName has no effect here.
    if (creation.registry == Registry::Algorithm) {
        return bool(algorithms.CreateAudioFormatter());
    }
    if (creation.registry == Registry::ClassId) {
        // This class id is created with its own settings type; any other id gets a settings object
        // made from the id alone.
        if (creation.classId == SettingsFilterAudioVolume::CLASS_ID) {
            return CreateByClassId(factory, in, creation.kind, SettingsFilterAudioVolume(), creation.implName);
        }
        return CreateByClassId(factory, in, creation.kind, ClassIdSettings(creation.classId), creation.implName);
    }
    // AudioVolume has a typed operation of its own, so it is handled before the kind is looked up
    // for CreateTyped.
    if (creation.kind == "AudioVolume") {
        return bool(factory.CreateFilterAudioVolume(in.audio, creation.implName));
    }
    const std::optional<FilterKind> kind = FilterKindNamed(creation.kind);
    // Reached when a kind given by name matched nothing in PlanNamedCreations, which leaves such
    // an entry typed. CreateAll catches the exception and reports it as this creation's error.
    if (!kind) {
        throw std::invalid_argument(creation.kind + " is neither a filter kind nor a class id that an inspected module registered");
    }
    return CreateTyped(*kind, factory, in, creation.implName);
}

// The name under which the factories list the creation's kind: the typed
// kind's display name, the class id, or the algorithm factory's kind.
std::string ListedKind(const CreationReport& creation)
{
    if (creation.registry == Registry::ClassId) {
        return creation.classId;
    }
    // The typed volume creation is served by registrations listed under the class id, so ModuleOf
    // has to search for that id.
    if (creation.kind == "AudioVolume") {
        return SettingsFilterAudioVolume::CLASS_ID;
    }
    // A typed kind is listed by display name, for example Resize as "Resize filter". A name that
    // is no filter kind comes back unchanged.
    const std::optional<FilterKind> kind = FilterKindNamed(creation.kind);
    return kind ? std::string(NamesOf(*kind).display) : creation.kind;
}

// The module of the registration the creation uses, as the factory chooses it
// (ImplNames::DEFAULT the marked one, a name its first entry); empty when none.
std::string ModuleOf(const CreationReport& creation, const FactoryRegistrations& registrations)
{
    const bool algorithm = creation.registry == Registry::Algorithm;
    const std::string kind = algorithm ? "AudioFormatter" : ListedKind(creation);
    for (const Proc::Registration& registration : algorithm ? registrations.algorithms : registrations.filters) {
        // With entries A from M1 and B from M2 of one kind, B being marked, the default gives M2
        // and the name A gives M1.
        const bool chosen = creation.implName == ImplNames::DEFAULT ? registration.isDefault : registration.implName == creation.implName;
        if (registration.kind == kind && chosen) {
            return registration.module;
        }
    }
    return {};
}

// Runs in the child. RegistrationsFrom reads the same four keys in the parent, so the two must
// change together.
json::array ToJson(const std::vector<Proc::Registration>& registrations)
{
    json::array array;
    for (const Proc::Registration& registration : registrations) {
        json::object object;
        PutText(object, "kind", registration.kind);
        PutText(object, "implName", registration.implName);
        PutText(object, "module", registration.module);
        object["default"] = registration.isDefault;
        array.push_back(std::move(object));
    }
    return array;
}

std::vector<Proc::Registration> RegistrationsFrom(const json::value& array)
{
    std::vector<Proc::Registration> registrations;
    for (const json::value& value : array.as_array()) {
        const json::object& object = value.as_object();
        // The braces fill the fields by position. A missing "default" or one that is no boolean
        // throws instead of passing for false.
        registrations.push_back({GetText(object, "kind"), GetText(object, "implName"), GetText(object, "module"), object.at("default").as_bool()});
    }
    return registrations;
}

// The words for a creation in phase texts. A class id creation names both parts: kind AudioEx with
// class id X gives "AudioEx X filter".
std::string Describe(const CreationReport& creation)
{
    if (creation.registry == Registry::Factory) {
        return "filter factory";
    }
    if (creation.registry == Registry::Algorithm) {
        return creation.kind + " algorithm";
    }
    if (const std::optional<FilterKind> kind = FilterKindNamed(creation.kind)) {
        return std::string(NamesOf(*kind).display);
    }
    return creation.kind + (creation.classId.empty() ? "" : " " + creation.classId) + " filter";
}

// Gives for example "creating the default Resize filter", or "creating Fast of Resize filter" when
// the implementation Fast is asked for.
std::string Phase(const CreationReport& creation)
{
    return creation.implName == ImplNames::DEFAULT ? "creating the default " + Describe(creation) : "creating " + creation.implName + " of " + Describe(creation);
}

// Runs in the child and sends messages in an order that RunFactory relies on: the registrations,
// then the factory's own row, then one row per plan entry in plan order. Without create it stops
// after the first message.
void CreateAll(bool create, const std::vector<CreationReport>& plan, Channel& channel)
{
    // Declared first: the factory refers to inputs.factoryDataVideo.
    const Inputs inputs;
    channel.Phase("creating the filter factory");
    const FilterFactoryPtr factory = FilterFactory::Create(inputs.effectFactory, inputs.factoryDataVideo, inputs.assLibrary);
    const AlgorithmFactoryPtr algorithms = AlgorithmFactory::Create();
    WaitForLoads();
    // Read only after WaitForLoads, since a list taken earlier could lack the entries of modules
    // still loading.
    const FactoryRegistrations registrations{FilterFactory::GetRegistrations(factory), AlgorithmFactory::GetRegistrations(algorithms)};
    channel.Send(json::object{{"filters", ToJson(registrations.filters)}, {"algorithms", ToJson(registrations.algorithms)}});
    if (!create) {
        return;
    }
    channel.Send(json::value_from(CreationReport{.registry = Registry::Factory, .kind = "FilterFactory", .ok = true}));
    for (CreationReport creation : plan) {
        // Announced before the work starts, so that a run that ends in the middle has this
        // creation as its latest phase.
        channel.Phase(Phase(creation));
        // Set before the attempt, so that a creation that throws still reports its module.
        creation.module = ModuleOf(creation, registrations);
        try {
            creation.ok = Create(creation, *factory, *algorithms, inputs);
            if (!creation.ok) {
                creation.error = "the creation returned no object";
            }
        } catch (...) {
            // One failed creation becomes a row with its error, and the loop goes on with the next
            // entry.
            const Failure failure = DescribeCurrentException();
            creation.error = failure.description;
            creation.location = failure.location;
        }
        // Sent row by row, so that the parent can tell from the number of rows which creation was
        // running if the process ends early.
        channel.Send(json::value_from(creation));
    }
}

} // namespace

// Plans one default creation for each distinct registry, kind and class id, in the order they
// first appear. Two modules that both register Resize thus give one entry.
std::vector<CreationReport> PlanCreations(const std::vector<ModuleReport>& modules)
{
    std::vector<CreationReport> plan;
    std::set<std::tuple<Registry, std::string, std::string>> planned;
    for (const ModuleReport& module : modules) {
        // Registrations of a module outside the load order are left out of the plan.
        if (!InLoadOrder(module.module, module.entryPoint)) {
            continue;
        }
        for (const Registration& registration : module.registrations) {
            if (!planned.emplace(registration.registry, registration.kind, registration.classId).second) {
                continue;
            }
            // The volume filter can be reached in two ways, so its class id gives two entries: the
            // typed creation, then the one by class id below.
            if (registration.kind == "AudioEx" && registration.classId == SettingsFilterAudioVolume::CLASS_ID) {
                plan.push_back({.registry = Registry::Typed, .kind = "AudioVolume"});
            }
            plan.push_back({.registry = registration.registry, .kind = registration.kind, .classId = registration.classId});
        }
    }
    for (CreationReport& creation : plan) {
        creation.implName = ImplNames::DEFAULT;
    }
    return plan;
}

// Gives one entry per requested pair of kind and implementation name, in the same order and with
// duplicates kept.
std::vector<CreationReport> PlanNamedCreations(const std::vector<std::pair<std::string, std::string>>& named, const std::vector<ModuleReport>& modules)
{
    std::vector<CreationReport> plan;
    // Named, not bound: a lambda below uses kind, and clang before 16 captures
    // no structured binding.
    for (const auto& entry : named) {
        const std::string& kind = entry.first;
        const std::string& implName = entry.second;
        CreationReport creation{.registry = Registry::Typed, .kind = kind, .implName = implName};
        // A typed name wins over an equal class id. Only other names are searched for among the
        // class ids, and one found nowhere stays typed, so that Create reports it.
        if (!FilterKindNamed(kind) && kind != "AudioVolume") {
            for (const ModuleReport& module : modules) {
                const auto found = std::ranges::find_if(module.registrations, [&](const Registration& r) { return r.registry == Registry::ClassId && r.classId == kind; });
                if (found != module.registrations.end()) {
                    // The first module that registered the class id supplies the Ex kind, which
                    // selects the operation in CreateByClassId.
                    creation = {.registry = Registry::ClassId, .kind = found->kind, .classId = kind, .implName = implName};
                    break;
                }
            }
        }
        plan.push_back(creation);
    }
    return plan;
}

FactoryRun RunFactory(bool create, const std::vector<CreationReport>& plan, std::chrono::seconds limit)
{
    // The keys are those that RunFactoryTask reads in the child. The limit applies to a phase, not
    // to the run as a whole, so a long plan does not need a longer limit.
    const IsolatedRun run = RunIsolated(json::object{{"task", "factory"}, {"create", create}, {"plan", json::value_from(plan)}}, limit, LimitScope::Phase);
    FactoryRun factory;
    std::vector<CreationReport>& results = factory.creations;
    for (const json::value& message : run.messages) {
        // The first message holds the registrations; every later one is a creation's row.
        if (!factory.registrations) {
            factory.registrations = FactoryRegistrations{RegistrationsFrom(message.at("filters")), RegistrationsFrom(message.at("algorithms"))};
        } else {
            results.push_back(json::value_to<CreationReport>(message));
        }
    }
    if (create && !run.log.Empty()) {
        // Not a module's: the creations' child loads every module. Without
        // creations each module's own run has shown it.
        PrintLog(run.log, std::cerr);
    }
    if (!run.failure) {
        return factory;
    }
    factory.failure = Describe(*run.failure);
    // No rows were asked for, so the failure is reported on its own.
    if (!create) {
        return factory;
    }
    // The first result is the factory's, then one per planned creation: the
    // failure is the next one's. After the last one it is the factory's again
    // (its release, the modules' exit), whose row then says so.
    const std::size_t done = results.empty() ? 0 : results.size() - 1;
    // With a plan of 3 and 2 rows received, done is 1 and plan[1] gets the failure; plan[2] gets
    // no row. With 4 rows done is 3, so the factory's row is changed instead. With no rows at all
    // the factory itself failed, and a row is made for it.
    if (results.empty() || done < plan.size()) {
        CreationReport failed = results.empty() ? CreationReport{.registry = Registry::Factory, .kind = "FilterFactory"} : plan[done];
        failed.error = factory.failure;
        results.push_back(failed);
    } else {
        results.front().ok = false;
        results.front().error = factory.failure;
    }
    return factory;
}

// The child's side of RunFactory. A missing key or a value of the wrong type throws before any
// factory is made.
void RunFactoryTask(const json::object& task, Channel& channel)
{
    CreateAll(task.at("create").as_bool(), json::value_to<std::vector<CreationReport>>(task.at("plan")), channel);
}

} // namespace Tarvex::Inspect
