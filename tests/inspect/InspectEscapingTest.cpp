// Texts that come from plugins and file names in tarvex-inspect's reports:
// escaped in the text report, byte for byte in the JSON one.
#include "InspectRunner.h"

#include <boost/algorithm/hex.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <filesystem>

namespace json = boost::json;

namespace Tarvex::Testing {

namespace {

const std::string kEvilName = "evil\x1b]0;TITLE-CHANGED\x07\x1b[2J\nFAKE  FilterRegistrator  Loaded";
const std::string kEvilClassId = "class\x1b[31m.id\r\nFAKE  AlgorithmRegistrator  Loaded";
const std::string kDisguisedName = "txt\u202e\u2066exe.\u2069\u200b\ufeff\u2028FAKE  FilterRegistrator  Loaded";
const std::string kThrown = "boom\x1b[2J\x1b]0;OWNED\x07\nFAKE-ROW  FilterRegistrator  Loaded\xff";

// Windows refuses control characters in file names.
#if defined(_WIN32)
const std::string kFolderName = "plugins-";
const std::string kFolderShown = kFolderName;
#else
const std::string kFolderName = "plugins\x1b[31m-";
const std::string kFolderShown = "plugins\\x1b[31m-";
#endif

// A plugin folder whose name holds an escape sequence, with InspectEscapes in it.
std::string HostileFolder()
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / (kFolderName + std::to_string(CurrentProcessId()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(INSPECT_FIXTURE_DIR) / ModuleFile("InspectEscapes"), folder / ModuleFile("InspectEscapes"),
                               std::filesystem::copy_options::overwrite_existing);
    return folder.string();
}

Result InspectEscapes(const std::string& options)
{
    return RunInspector("--plugin-dir '" + HostileFolder() + "' " + options + " InspectEscapes", "TARVEX_EXTRA_PLUGINS=InspectEscapes");
}

// A field's text: from its hex form when the report gives one.
std::string TextOf(const json::value& object, const std::string& key)
{
    if (const json::value* hex = object.as_object().if_contains(key + "Hex")) {
        return boost::algorithm::unhex(Text(*hex));
    }
    return Text(object.at(key));
}

class InspectEscapingTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InspectEscapingTest, TheTextReportHoldsNoControlByteAndNoLineTheModuleForged)
{
    const Result result = InspectEscapes(GetParam());
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    for (const std::string& text : {result.out, result.err}) {
        const auto control = std::ranges::find_if(text, [](unsigned char c) { return (c < 0x20 && c != '\n') || c == 0x7f || c == 0xff; });
        EXPECT_EQ(control, text.end()) << "byte " << int(static_cast<unsigned char>(*control)) << " in\n" << text;
        for (const char* disguising : {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069", "\u200b", "\u200c",
                                       "\u200d", "\u200e", "\u200f", "\u2060", "\ufeff", "\u2028", "\u2029"}) {
            EXPECT_EQ(text.find(disguising), std::string::npos) << text;
        }
    }
    // A name is one cell of one line. An exception text is a detail, its lines
    // indented beneath its row: it can never pass for a row.
    for (const std::string& line : Lines(result.out)) {
        const std::size_t start = line.find_first_not_of(' ');
        EXPECT_FALSE(start != std::string::npos && line.substr(start).starts_with("FAKE ")) << line;
        EXPECT_FALSE(line.starts_with("FAKE-ROW")) << line;
    }
    const std::string out = result.out;
    EXPECT_NE(out.find(kFolderShown), std::string::npos) << out;
    // Escaped names are quoted, as version control tools quote odd file
    // names; UTF-8 stays as it is, and each column is as wide as its widest
    // escaped cell.
    const std::string evil = R"("evil\x1b]0;TITLE-CHANGED\x07\x1b[2J\nFAKE  FilterRegistrator  Loaded")";
    const std::string classLabel = R"(RawEx "class\x1b[31m.id\r\nFAKE  AlgorithmRegistrator  Loaded")";
    const std::string pad(classLabel.size() + 2, ' ');
    const std::vector<std::string> lines = Lines(out);
    EXPECT_NE(std::ranges::find(lines, "  Resize" + pad.substr(6) + evil + " *, caf\xc3\xa9"), lines.end()) << out;
    EXPECT_NE(std::ranges::find(lines, "  JoinRaw" + pad.substr(7) + R"("\xff\xfe\x80" *)"), lines.end()) << out;
    EXPECT_NE(std::ranges::find(lines, "  JoinVideo" + pad.substr(9) + R"("a\x00b" *)"), lines.end()) << out;
    EXPECT_NE(std::ranges::find(lines, "  JoinAudio" + pad.substr(9) + R"("txt\u{202E}\u{2066}exe.\u{2069}\u{200B}\u{FEFF}\u{2028}FAKE  FilterRegistrator  Loaded" *)"),
              lines.end())
        << out;
    EXPECT_NE(std::ranges::find(lines, "  " + classLabel + "  raw *"), lines.end()) << out;
    EXPECT_NE(out.find(R"(boom\x1b[2J\x1b]0;OWNED\x07)"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Verbosity, InspectEscapingTest, ::testing::Values("", "--verbose"));

TEST(InspectEscapingJsonTest, EveryNameAndTheExceptionTextReadBackExactly)
{
    const Result result = InspectEscapes("--json");
    EXPECT_EQ(result.status, 1) << result.err;
    const json::value report = json::parse(result.out);
    EXPECT_EQ(Text(report.at("pluginDir")), HostileFolder());

    const json::value* filters = FindModule(report, "InspectEscapes", "FilterRegistrator");
    ASSERT_TRUE(filters) << report;
    EXPECT_EQ(Text(filters->at("outcome")), "Loaded");
    std::vector<std::string> names;
    for (const json::value& registration : filters->at("registrations").as_array()) {
        names.push_back(TextOf(registration, "implName"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{kEvilName, "caf\xc3\xa9", "\xff\xfe\x80", std::string("a\0b", 3), kDisguisedName, "raw"}));
    const json::value& joinRaw = filters->at("registrations").at(2);
    // A text that is not UTF-8 is given in its escaped form, and its bytes in hex.
    EXPECT_EQ(Text(joinRaw.at("implName")), R"("\xff\xfe\x80")");
    EXPECT_EQ(Text(joinRaw.at("implNameHex")), "FFFE80");
    // UTF-8 is kept exactly, also where the text report escapes it.
    EXPECT_FALSE(filters->at("registrations").at(4).as_object().contains("implNameHex"));
    EXPECT_EQ(TextOf(filters->at("registrations").at(5), "classId"), kEvilClassId);

    const json::value* algorithms = FindModule(report, "InspectEscapes", "AlgorithmRegistrator");
    ASSERT_TRUE(algorithms) << report;
    EXPECT_EQ(Text(algorithms->at("outcome")), "RegistrationFailed");
    EXPECT_NE(TextOf(*algorithms, "error").find(kThrown), std::string::npos) << *algorithms;
    // The loader's error line for it is the module's log, escaped.
    const std::string log = Text(algorithms->at("log"));
    EXPECT_NE(log.find(R"(boom\x1b[2J\x1b]0;OWNED\x07\nFAKE-ROW  FilterRegistrator  Loaded\xff)"), std::string::npos) << log;
    EXPECT_EQ(result.err.find("boom"), std::string::npos) << result.err;
}

} // namespace

} // namespace Tarvex::Testing
