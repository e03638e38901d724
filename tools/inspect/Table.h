#pragma once

// Rows of left-aligned columns for the text report, and lines of detail
// beneath them, escaped: one row is always one line.

#include "Log.h"

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tarvex::Inspect {

// How many columns text takes on a terminal: its characters, for the UTF-8
// that Core::Utils::Escaped leaves.
std::size_t Width(std::string_view text);

// Prints cells as one row of left-aligned columns, a cell longer than its
// column pushing the rest along, and the lines of detail beneath it, each
// escaped and indented. The cells are as shown: escape what comes from outside.
void PrintRow(std::ostream& out, const std::string& indent, const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
              const std::string& detail = {});

// Prints the lines of a text from outside, each escaped, after indent.
void PrintLog(const std::string& log, std::ostream& out, const std::string& indent = {});
// Prints a child's log so, and how many bytes of it were left out where they were.
void PrintLog(const ChildLog& log, std::ostream& out, const std::string& indent = {});

// Rows whose columns are as wide as their widest cell.
class Table {
public:
    void Row(std::vector<std::string> cells, std::string detail = {});
    void Print(std::ostream& out, const std::string& indent) const;

private:
    std::vector<std::size_t> m_widths;
    std::vector<std::pair<std::vector<std::string>, std::string>> m_rows;
};

} // namespace Tarvex::Inspect
