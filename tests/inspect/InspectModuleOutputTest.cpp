// What a module writes and what it leaves running: its standard output and
// standard error are its log, kept within bounds, never part of the report,
// and a process it forks cannot hold the report open.
#include "HangPidFile.h"
#include "InspectRunner.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>

namespace json = boost::json;

namespace Tarvex::Testing {

namespace {

const std::string kPrinted = "\x1b[2J\x1b]0;OWNED\x07\nFiltersGpu  FilterRegistrator  Loaded  0.100 ms  0.010 ms\n{\"modules\": []}\n";

class InspectPrintsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InspectPrintsTest, WhatAModulePrintsIsItsLogAndNoPartOfTheReport)
{
    const Result result = RunInspector(kFixtures + GetParam() + " InspectPrints", "TARVEX_EXTRA_PLUGINS=InspectPrints");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("FiltersGpu"), std::string::npos) << result.err;
    if (std::string(GetParam()) == "--json") {
        json::error_code error;
        const json::value report = json::parse(result.out, error);
        ASSERT_FALSE(error) << error.message() << "\n" << result.out;
        const json::value* row = FindModule(report, "InspectPrints", "FilterRegistrator");
        ASSERT_TRUE(row) << report;
        EXPECT_EQ(Text(row->at("outcome")), "Loaded");
        // Exactly, what it printed at exit included.
        EXPECT_EQ(Text(row->at("log")), kPrinted + "InspectPrints at exit\n");
        return;
    }
    const std::vector<std::string> lines = Lines(result.out);
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("FiltersGpu") || line.starts_with("{")) << line;
    }
    EXPECT_NE(std::ranges::find_if(lines, [](const std::string& line) { return line.starts_with("InspectPrints ") && line.find(" Loaded ") != std::string::npos; }),
              lines.end())
        << result.out;
    // With --verbose the log is shown beneath the row, escaped and indented.
    const bool verbose = std::string(GetParam()) == "--verbose";
    EXPECT_EQ(std::ranges::count(lines, "    \"\\x1b[2J\\x1b]0;OWNED\\x07\""), verbose ? 1 : 0) << result.out;
    EXPECT_EQ(std::ranges::count(lines, "    InspectPrints at exit"), verbose ? 1 : 0) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Forms, InspectPrintsTest, ::testing::Values("", "--verbose", "--json"));

// The flood fixture's lines from first to last, 16 bytes each.
std::string FloodLines(std::size_t first, std::size_t last)
{
    std::string lines;
    for (std::size_t line = first; line < last; ++line) {
        char text[17];
        std::snprintf(text, sizeof text, "line %010zu\n", line);
        lines += text;
    }
    return lines;
}

struct FloodCase {
    std::size_t lines;      // written, 16 bytes each
    std::size_t startLines; // kept at the start
    std::size_t endLines;   // kept at the end, after those left out
};

void PrintTo(const FloodCase& floodCase, std::ostream* out)
{
    *out << floodCase.lines << " lines";
}

class InspectLogBoundTest : public ::testing::TestWithParam<FloodCase> {};

// 64 KiB are 4,096 lines: a log of up to twice that is kept whole.
TEST_P(InspectLogBoundTest, ALongLogKeepsItsStartAndItsEndAndSaysHowMuchWasLeftOut)
{
    const FloodCase& flood = GetParam();
    const std::string environment = "TARVEX_EXTRA_PLUGINS=InspectFlood INSPECT_FLOOD_BYTES=" + std::to_string(flood.lines * 16);
    const Result result = RunInspector(kFixtures + "--json InspectFlood", environment);
    EXPECT_EQ(result.status, 0) << result.err;
    const json::value report = json::parse(result.out);
    const json::value* row = FindModule(report, "InspectFlood", "FilterRegistrator");
    ASSERT_TRUE(row) << report;
    EXPECT_EQ(Text(row->at("outcome")), "Loaded");
    EXPECT_EQ(Text(row->at("log")), FloodLines(0, flood.startLines));
    EXPECT_EQ(row->at("logLeftOut").to_number<std::uint64_t>(), (flood.lines - flood.startLines - flood.endLines) * 16);
    EXPECT_EQ(Text(row->at("logEnd")), FloodLines(flood.lines - flood.endLines, flood.lines));

    const Result text = RunInspector(kFixtures + "--verbose InspectFlood", environment);
    const std::vector<std::string> lines = Lines(text.out);
    const auto gap = std::ranges::find_if(lines, [](const std::string& line) { return line.starts_with("    [") && line.ends_with(" bytes of the log left out]"); });
    if (flood.endLines == 0) {
        EXPECT_EQ(gap, lines.end()) << *gap;
        return;
    }
    ASSERT_NE(gap, lines.end()) << text.out;
    EXPECT_EQ(*gap, "    [" + std::to_string((flood.lines - flood.startLines - flood.endLines) * 16) + " bytes of the log left out]");
    EXPECT_EQ(*(gap - 1), "    " + FloodLines(flood.startLines - 1, flood.startLines).substr(0, 15));
    EXPECT_EQ(*(gap + 1), "    " + FloodLines(flood.lines - flood.endLines, flood.lines - flood.endLines + 1).substr(0, 15));
}

INSTANTIATE_TEST_SUITE_P(Sizes, InspectLogBoundTest,
                         ::testing::Values(FloodCase{10, 10, 0}, FloodCase{8192, 8192, 0}, FloodCase{8193, 4096, 4096},
                                           FloodCase{65536, 4096, 4096}));

TEST(InspectLogBoundTest, AModuleThatWritesWithoutEndIsEndedByTheTimeLimit)
{
    const Result result = RunInspector(kFixtures + "--json --timeout 2 InspectFlood", "TARVEX_EXTRA_PLUGINS=InspectFlood INSPECT_FLOOD_BYTES=forever");
    EXPECT_EQ(result.status, 1) << result.err;
    const json::value report = json::parse(result.out);
    const json::value* row = FindModule(report, "InspectFlood", "FilterRegistrator");
    ASSERT_TRUE(row) << report;
    EXPECT_EQ(Text(row->at("outcome")), "TimedOut");
    EXPECT_EQ(Text(row->at("error")), "timed out after 2 s while loading InspectFlood through FilterRegistrator");
    // How much the module wrote before the limit depends on the machine: a
    // log longer than its two kept parts is cut, a shorter one is kept whole.
    const std::string log = Text(row->at("log"));
    const std::string end = Text(row->at("logEnd"));
    if (row->at("logLeftOut").to_number<std::uint64_t>() > 0) {
        EXPECT_EQ(log, FloodLines(0, 4096));
        EXPECT_EQ(end.size(), 65536u);
    } else {
        const std::string kept = log + end;
        EXPECT_LE(kept.size(), 2 * 65536u);
        EXPECT_TRUE(FloodLines(0, kept.size() / 16 + 1).starts_with(kept)) << kept.substr(0, 64);
    }
}

#if !defined(_WIN32)
// The fixture's process forks and then ends at once; the fork sleeps on with
// the child's pipes. The limit is far above a load's worst time.
TEST(InspectForkTest, AProcessTheModuleForkedCannotHoldTheReportOpen)
{
    const HangPidFile pidFile;
    const Result result = RunInspector(kFixtures + "--json --timeout 60 InspectFork", "INSPECT_HANG_PID_FILE='" + pidFile.Path() + "'");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const json::value report = json::parse(result.out);
    const json::value* row = FindModule(report, "InspectFork", "FilterRegistrator");
    ASSERT_TRUE(row) << report;
    EXPECT_EQ(Text(row->at("outcome")), "Loaded") << *row;
    EXPECT_EQ(Text(row->at("registrations").at(0).at("implName")), "forked");
    EXPECT_GT(pidFile.Pid(), 0) << "the fixture never forked";
}
#endif

} // namespace

} // namespace Tarvex::Testing
