// tarvex-bench: measures the factory's performance figures and prints them as
// one table, each figure a ratio of two costs measured side by side, repeated.
// "--child MODE" runs one fresh-process measurement for the parent.
#include "Rows.h"

#include <glog/logging.h>

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    FLAGS_minloglevel = google::GLOG_WARNING;
    google::InitGoogleLogging(argv[0]);
    using namespace Tarvex::Bench;
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        const std::string mode = argv[2];
        if (mode.starts_with("load-")) {
            RunLoadChild(mode);
        } else if (!RunCallStackChild(mode)) {
            RunFailureChild(mode);
        }
        return 0;
    }
    std::vector<Row> rows;
    std::vector<Row> later;
    AddCreationRows(rows, later);
    AddFailureRows(rows);
    AddCallStackRows(rows);
    AddLoadRows(rows);
    rows.insert(rows.end(), later.begin(), later.end());
    PrintTable(rows);
    return 0;
}
