#pragma once

// The report in words for people, printed as it becomes known, and as JSON.
// The text report shows every text from outside escaped (Table.h).

#include "Report.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Inspect {

// The text report: the header and the module table's heading at once, each
// module's row as soon as it is known, then the rest.
class TextReport {
public:
    // rows: the module and entry point of every row to come, for the widths.
    // verbose: each module's log is printed beneath its row.
    TextReport(std::ostream& out, const Report& header, const std::vector<std::pair<std::string, std::string>>& rows, bool verbose);

    void Module(const ModuleReport& module);
    // What each module registered, the creations, the warnings, the summary.
    void Finish(const Report& report);

private:
    std::ostream& m_out;
    bool m_verbose;
    std::vector<std::size_t> m_widths;
};

// The same facts as one JSON object with stable keys.
void PrintJson(const Report& report, std::ostream& out);

} // namespace Tarvex::Inspect
