// Rows and columns of the text report, as wide as their escaped cells.
#include "Table.h"

#include <Tarvex/Text/Escaped.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <algorithm>

namespace Tarvex::Inspect {

std::size_t Width(std::string_view text)
{
    // Every byte but the continuation bytes of UTF-8 starts a character.
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void PrintRow(std::ostream& out, const std::string& indent, const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
              const std::string& detail)
{
    std::string line = indent;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        line += cells[column];
        // The last cell gets no padding, so widths needs an entry for each column but that one;
        // the index is unchecked.
        if (column + 1 < cells.size()) {
            // The max keeps the unsigned subtraction from wrapping when a cell is wider than its
            // column: at width 8, a cell of 5 gets 8 - 5 + 2 = 5 spaces, one of 10 gets 2.
            line += std::string(std::max(widths[column], Width(cells[column])) - Width(cells[column]) + 2, ' ');
        }
    }
    out << line << '\n';
    PrintLog(detail, out, indent + "    ");
}

void PrintLog(const std::string& log, std::ostream& out, const std::string& indent)
{
    std::vector<std::string> lines;
    // An empty log gives one empty string, and a final newline leaves one at the end; the check
    // below drops both, and blank lines too.
    boost::algorithm::split(lines, log, boost::algorithm::is_any_of("\n"));
    for (const std::string& text : lines) {
        if (!text.empty()) {
            out << indent << Core::Utils::Escaped(text) << '\n';
        }
    }
}

void PrintLog(const ChildLog& log, std::ostream& out, const std::string& indent)
{
    PrintLog(log.start, out, indent);
    if (log.leftOut > 0) {
        out << indent << "[" << log.leftOut << " bytes of the log left out]\n";
        PrintLog(log.end, out, indent);
    }
}

void Table::Row(std::vector<std::string> cells, std::string detail)
{
    // Rows may differ in length: this only adds columns, starting at width 0.
    m_widths.resize(std::max(m_widths.size(), cells.size()));
    for (std::size_t column = 0; column < cells.size(); ++column) {
        m_widths[column] = std::max(m_widths[column], Width(cells[column]));
    }
    // Moves cells away, so their widths must be taken before this.
    m_rows.push_back({std::move(cells), std::move(detail)});
}

void Table::Print(std::ostream& out, const std::string& indent) const
{
    for (const auto& [cells, detail] : m_rows) {
        // m_widths covers all rows added so far, so early rows line up with wider later ones.
        PrintRow(out, indent, cells, m_widths, detail);
    }
}

} // namespace Tarvex::Inspect
