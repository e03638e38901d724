// The report in words and as JSON.
#include "Output.h"

#include "Table.h"

#include <Tarvex/Text/Escaped.h>

#include <Tarvex/Proc/Config.h>

#include <boost/algorithm/string/join.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>
#include <tuple>

namespace Tarvex::Inspect {

namespace {

using Core::Utils::Escaped;

// The cells that TextReport::Module prints must keep this order.
const std::vector<std::string> kModuleHeading = {"MODULE", "ENTRY POINT", "OUTCOME", "LOAD", "REGISTRATION"};

// Gives "-" for a time that was not taken, which keeps it apart from a measured zero, "0.000 ms".
// 1500000 ns becomes "1.500 ms".
std::string Milliseconds(const std::optional<std::int64_t>& nanoseconds)
{
    if (!nanoseconds) {
        return "-";
    }
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << static_cast<double>(*nanoseconds) / 1e6 << " ms";
    return text.str();
}

// The parameters follow the order of the key tuple in PrintRegistrations, which is unpacked into
// them with std::apply; change both together. The class id shows only for registries other than
// Algorithm and Factory.
std::string Label(Registry registry, const std::string& kind, const std::string& classId)
{
    if (registry == Registry::Algorithm) {
        return kind + " (algorithm)";
    }
    if (registry == Registry::Factory) {
        return kind + "::Create";
    }
    return classId.empty() ? kind : kind + " " + Escaped(classId);
}

void PrintRegistrations(const Report& report, std::ostream& out)
{
    // Without a single registration not even the heading is printed. This also holds for a report
    // without modules.
    if (std::ranges::all_of(report.modules, [](const ModuleReport& module) { return module.registrations.empty(); })) {
        return;
    }
    out << "\nRegistered (* = picked by ImplNames::DEFAULT \"" << Proc::ImplNames::DEFAULT
        << "\" in a factory, which loads its plugin list, then the extra modules):\n";
    for (const ModuleReport& module : report.modules) {
        if (module.registrations.empty()) {
            continue;
        }
        out << Escaped(module.module) << " (" << module.entryPoint << ")\n";
        // One row per kind or class id, its implementation names in order.
        std::vector<std::tuple<Registry, std::string, std::string>> order;
        // The map gathers the names of a key but sorts its keys, so order remembers in which
        // sequence they first appeared.
        std::map<std::tuple<Registry, std::string, std::string>, std::vector<std::string>> names;
        for (const Registration& registration : module.registrations) {
            const auto key = std::make_tuple(registration.registry, registration.kind, registration.classId);
            // Must be asked before names[key] below, which inserts the key: after that the test
            // would never find a new one.
            if (!names.contains(key)) {
                order.push_back(key);
            }
            // Registrations of A (the default) and B under one key end up in one row as "A *, B".
            names[key].push_back(Escaped(registration.implName) + (registration.isDefault ? " *" : ""));
        }
        Table table;
        for (const auto& key : order) {
            table.Row({std::apply(Label, key), boost::algorithm::join(names[key], ", ")});
        }
        table.Print(out, "  ");
    }
}

void PrintCreations(const std::vector<CreationReport>& creations, std::ostream& out)
{
    // Decides both the heading and the labels. One named creation turns the heading into
    // "Creations:" for the whole table; a Factory entry does not count as named, whatever its
    // implName.
    const auto named = [](const CreationReport& creation) { return creation.registry != Registry::Factory && creation.implName != Proc::ImplNames::DEFAULT; };
    out << (std::ranges::any_of(creations, named) ? "\nCreations:\n" : "\nDefault creations:\n");
    Table table;
    for (const CreationReport& creation : creations) {
        std::string detail = creation.error;
        // Goes on a line of its own beneath the error text.
        if (!creation.location.empty()) {
            detail += "\nthrown at " + creation.location;
        }
        std::string label = Label(creation.registry, creation.kind, creation.classId);
        if (named(creation)) {
            label += ' ';
            label += Escaped(creation.implName);
        }
        // The detail is handed over for failures only.
        table.Row({label, creation.ok ? "ok" : "FAILED"}, creation.ok ? std::string() : detail);
    }
    table.Print(out, "  ");
}

// Failures are counted through ModuleReport::Failed and not by one outcome.
void PrintSummary(const Report& report, std::ostream& out)
{
    const auto count = [&](Outcome outcome) {
        return std::ranges::count_if(report.modules, [&](const ModuleReport& module) { return module.outcome == outcome; });
    };
    const auto failed = std::ranges::count_if(report.modules, &ModuleReport::Failed);
    out << '\n' << report.modules.size() << (report.modules.size() == 1 ? " entry point: " : " entry points: ") << count(Outcome::Loaded) << " loaded, " << count(Outcome::Disabled) << " disabled, " << failed << " failed";
    // Absent creations leave this part out, while an empty list still prints "0 creations: 0 ok, 0
    // failed". Failures are the rest after the successes, so the two figures add up to the total.
    if (report.creations) {
        const auto ok = std::ranges::count_if(*report.creations, [](const CreationReport& creation) { return creation.ok; });
        out << "; " << report.creations->size() << (report.creations->size() == 1 ? " creation: " : " creations: ") << ok << " ok, " << report.creations->size() - static_cast<std::size_t>(ok) << " failed";
    }
    out << ".\n";
}

} // namespace

// Rows are printed one at a time as the modules are done, so the column widths must be settled
// here, from the names known in advance. Call Module for each row afterwards, then Finish once.
// The stream is not copied and must outlive this object.
TextReport::TextReport(std::ostream& out, const Report& header, const std::vector<std::pair<std::string, std::string>>& rows, bool verbose)
    : m_out(out), m_verbose(verbose)
{
    // The outcome column fits every outcome, the load column loads of up to
    // ten seconds; a longer one pushes the rest of its row along.
    m_widths = {0, 0, 0, std::string("1000.000 ms").size()};
    // Relies on the outcomes being numbered from 0 without gaps and on Skipped being the last: one
    // added after it would not be measured.
    for (std::size_t outcome = 0; outcome <= static_cast<std::size_t>(Outcome::Skipped); ++outcome) {
        m_widths[2] = std::max(m_widths[2], Name(static_cast<Outcome>(outcome)).size());
    }
    for (const auto& [module, entryPoint] : rows) {
        // Measured in escaped form, because that is what Module prints: a name with a newline in
        // it takes more room there.
        m_widths[0] = std::max(m_widths[0], Width(Escaped(module)));
        m_widths[1] = std::max(m_widths[1], Width(Escaped(entryPoint)));
    }
    // A heading may be wider than everything below it. There must be no more widths than headings,
    // since the same index reads both.
    for (std::size_t column = 0; column < m_widths.size(); ++column) {
        m_widths[column] = std::max(m_widths[column], kModuleHeading[column].size());
    }
    m_out << "Plugin folder: " << Escaped(header.pluginDir) << '\n';
    if (!header.pluginPath.empty()) {
        std::vector<std::string> folders;
        for (const std::string& folder : header.pluginPath) {
            folders.push_back(Escaped(folder));
        }
        m_out << "Plugin path: " << boost::algorithm::join(folders, ", ") << '\n';
    }
    m_out << "Load mode: " << Name(header.loadMode) << "\n\n";
    PrintRow(m_out, "", kModuleHeading, m_widths);
    // Shows the heading before the first module is done, which can take a while.
    m_out.flush();
}

void TextReport::Module(const ModuleReport& module)
{
    PrintRow(m_out, "",
             {Escaped(module.module), Escaped(module.entryPoint), std::string(Name(module.outcome)), Milliseconds(module.loadTimeNs),
              Milliseconds(module.registrationTimeNs)},
             m_widths, module.error);
    if (m_verbose) {
        PrintLog(module.log, m_out, "    ");
    }
    // Lets each row appear at once, also when the output is buffered, as in a pipe.
    m_out.flush();
}

// Takes the complete report, because registrations and totals cover all modules, whereas Module
// keeps nothing of the rows it printed. The summary comes last, beneath any warnings.
void TextReport::Finish(const Report& report)
{
    PrintRegistrations(report, m_out);
    if (report.creations) {
        PrintCreations(*report.creations, m_out);
    }
    // One blank line sets off the whole group of warnings, and none is printed without them.
    if (!report.notes.empty()) {
        m_out << '\n';
    }
    for (const std::string& note : report.notes) {
        m_out << "Warning: " << Escaped(note) << '\n';
    }
    PrintSummary(report, m_out);
}

// Converts the whole report in one go and prints it as a single line, so unlike the text report it
// needs every result first.
void PrintJson(const Report& report, std::ostream& out)
{
    out << boost::json::serialize(boost::json::value_from(report)) << '\n';
}

} // namespace Tarvex::Inspect
