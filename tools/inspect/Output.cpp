// The report in words and as JSON.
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

// One row of left-aligned columns, a cell longer than its column pushing the
// rest along, and lines of detail beneath it.
void PrintRow(std::ostream& out, const std::string& indent, const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
              const std::string& detail = {})
{
    std::string line = indent;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        line += cells[column];
        if (column + 1 < cells.size()) {
            line += std::string(std::max(widths[column], cells[column].size()) - cells[column].size() + 2, ' ');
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

// Rows whose columns are as wide as their widest cell.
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
            PrintRow(out, indent, cells, m_widths, detail);
        }
    }

private:
    std::vector<std::size_t> m_widths;
    std::vector<std::pair<std::vector<std::string>, std::string>> m_rows;
};

const std::vector<std::string> MODULE_HEADING = {"MODULE", "ENTRY POINT", "OUTCOME", "LOAD", "REGISTRATION"};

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

void PrintRegistrations(const Report& report, std::ostream& out)
{
    if (std::ranges::all_of(report.modules, [](const ModuleReport& module) { return module.registrations.empty(); })) {
        return;
    }
    out << "\nRegistered (* = picked by ImplNames::DEFAULT \"" << Proc::ImplNames::DEFAULT
        << "\" in a factory, which loads its plugin list, then the extra modules):\n";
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
        out << "; " << report.creations->size() << (report.creations->size() == 1 ? " creation: " : " creations: ") << ok << " ok, " << report.creations->size() - static_cast<std::size_t>(ok) << " failed";
    }
    out << ".\n";
}

} // namespace

TextReport::TextReport(std::ostream& out, const Report& header, const std::vector<std::pair<std::string, std::string>>& rows) : m_out(out)
{
    // The outcome and load columns fit the usual values; a longer one pushes
    // the rest of its row along.
    m_widths = {0, 0, std::string("LoadFailed").size(), std::string("0.000 ms").size()};
    for (const auto& [module, entryPoint] : rows) {
        m_widths[0] = std::max(m_widths[0], module.size());
        m_widths[1] = std::max(m_widths[1], entryPoint.size());
    }
    for (std::size_t column = 0; column < m_widths.size(); ++column) {
        m_widths[column] = std::max(m_widths[column], MODULE_HEADING[column].size());
    }
    m_out << "Plugin folder: " << header.pluginDir << "\nLoad mode: " << header.loadMode << "\n\n";
    PrintRow(m_out, "", MODULE_HEADING, m_widths);
    m_out.flush();
}

void TextReport::Module(const ModuleReport& module)
{
    PrintRow(m_out, "", {module.module, module.entryPoint, module.outcome, Milliseconds(module.loadTimeNs), Milliseconds(module.registrationTimeNs)},
             m_widths, module.error);
    m_out.flush();
}

void TextReport::Finish(const Report& report)
{
    PrintRegistrations(report, m_out);
    if (report.creations) {
        PrintCreations(*report.creations, m_out);
    }
    if (!report.notes.empty()) {
        m_out << '\n';
    }
    for (const std::string& note : report.notes) {
        m_out << "Warning: " << note << '\n';
    }
    PrintSummary(report, m_out);
}

void PrintJson(const Report& report, std::ostream& out)
{
    out << boost::json::serialize(boost::json::value_from(report)) << '\n';
}

} // namespace Tarvex::Inspect
