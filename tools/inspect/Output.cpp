// The inspector's report as text and as JSON.
#include "Output.h"

#include <Tarvex/Proc/Config.h>

#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>
#include <tuple>

namespace Tarvex::Inspect {

namespace {

// Left-aligned columns; a row may carry lines of detail printed beneath it.
class Table {
public:
    void Row(std::vector<std::string> cells, std::string detail = {})
    {
        m_widths.resize(std::max(m_widths.size(), cells.size()));
        for (std::size_t column = 0; column < cells.size(); ++column) {
            m_widths[column] = std::max(m_widths[column], cells[column].size());
        }
        m_rows.push_back({std::move(cells), std::move(detail)});
    }

    void Print(std::ostream& out, const std::string& indent) const
    {
        for (const auto& [cells, detail] : m_rows) {
            std::string line = indent;
            for (std::size_t column = 0; column < cells.size(); ++column) {
                line += cells[column];
                if (column + 1 < cells.size()) {
                    line += std::string(m_widths[column] - cells[column].size() + 2, ' ');
                }
            }
            out << line << '\n';
            std::vector<std::string> lines;
            boost::algorithm::split(lines, detail, boost::algorithm::is_any_of("\n"));
            for (const std::string& text : lines) {
                if (!text.empty()) {
                    out << indent << "    " << text << '\n';
                }
            }
        }
    }

private:
    std::vector<std::size_t> m_widths;
    std::vector<std::pair<std::vector<std::string>, std::string>> m_rows;
};

std::string Milliseconds(const std::optional<std::int64_t>& nanoseconds)
{
    if (!nanoseconds) {
        return "-";
    }
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << static_cast<double>(*nanoseconds) / 1e6 << " ms";
    return text.str();
}

std::string Label(const std::string& registry, const std::string& kind, const std::string& classId)
{
    if (registry == "algorithm") {
        return kind + " (algorithm)";
    }
    if (registry == "factory") {
        return kind + "::Create";
    }
    return classId.empty() ? kind : kind + " " + classId;
}

void PrintModules(const Report& report, std::ostream& out)
{
    Table table;
    table.Row({"MODULE", "ENTRY POINT", "OUTCOME", "LOAD", "REGISTRATION"});
    for (const ModuleReport& module : report.modules) {
        table.Row({module.module, module.entryPoint, module.outcome, Milliseconds(module.loadTimeNs), Milliseconds(module.registrationTimeNs)},
                  module.error);
    }
    table.Print(out, "");
}

void PrintRegistrations(const Report& report, std::ostream& out)
{
    if (std::ranges::all_of(report.modules, [](const ModuleReport& module) { return module.registrations.empty(); })) {
        return;
    }
    out << "\nRegistered (* = picked by ImplNames::DEFAULT \"" << Proc::ImplNames::DEFAULT << "\" when the modules load in the order above):\n";
    for (const ModuleReport& module : report.modules) {
        if (module.registrations.empty()) {
            continue;
        }
        out << module.module << " (" << module.entryPoint << ")\n";
        // One row per kind or class id, its implementation names in order.
        std::vector<std::tuple<std::string, std::string, std::string>> order;
        std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> names;
        for (const Registration& registration : module.registrations) {
            const auto key = std::make_tuple(registration.registry, registration.kind, registration.classId);
            if (!names.contains(key)) {
                order.push_back(key);
            }
            names[key].push_back(registration.implName + (registration.isDefault ? " *" : ""));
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
    out << "\nDefault creations:\n";
    Table table;
    for (const CreationReport& creation : creations) {
        std::string detail = creation.error;
        if (!creation.location.empty()) {
            detail += "\nthrown at " + creation.location;
        }
        table.Row({Label(creation.registry, creation.kind, creation.classId), creation.ok ? "ok" : "FAILED"}, creation.ok ? std::string() : detail);
    }
    table.Print(out, "  ");
}

void PrintSummary(const Report& report, std::ostream& out)
{
    const auto count = [&](const std::string& outcome) {
        return std::ranges::count_if(report.modules, [&](const ModuleReport& module) { return module.outcome == outcome; });
    };
    const auto failed = std::ranges::count_if(report.modules, &ModuleReport::Failed);
    out << '\n' << report.modules.size() << (report.modules.size() == 1 ? " entry point: " : " entry points: ") << count("Loaded") << " loaded, " << count("Disabled") << " disabled, " << failed << " failed";
    if (report.creations) {
        const auto ok = std::ranges::count_if(*report.creations, [](const CreationReport& creation) { return creation.ok; });
        out << "; " << report.creations->size() << " creations: " << ok << " ok, " << report.creations->size() - static_cast<std::size_t>(ok) << " failed";
    }
    out << ".\n";
}

} // namespace

void PrintText(const Report& report, std::ostream& out)
{
    out << "Plugin folder: " << report.pluginDir << "\nLoad mode: " << report.loadMode << "\n\n";
    PrintModules(report, out);
    PrintRegistrations(report, out);
    if (report.creations) {
        PrintCreations(*report.creations, out);
    }
    for (const std::string& note : report.notes) {
        out << "\nNote: " << note << '\n';
    }
    PrintSummary(report, out);
}

void PrintJson(const Report& report, std::ostream& out)
{
    out << boost::json::serialize(boost::json::value_from(report)) << '\n';
}

} // namespace Tarvex::Inspect
