// Escaped: texts from plugins and file names as the log lines show them.
#include <Tarvex/Text/Escaped.h>

#include <gtest/gtest.h>

namespace Tarvex::Testing {
namespace {

struct EscapedCase {
    std::string text;
    std::string shown;
};

void PrintTo(const EscapedCase& escapedCase, std::ostream* out)
{
    *out << escapedCase.shown;
}

class EscapedTest : public testing::TestWithParam<EscapedCase> {};

TEST_P(EscapedTest, ShowsTheTextOnOneLineWithEveryControlAndStrayByteVisible)
{
    EXPECT_EQ(Core::Utils::Escaped(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedTest,
    testing::Values(EscapedCase{"FiltersBase", "FiltersBase"}, EscapedCase{"", ""},
                    // Printable text stays byte for byte, backslashes, quotes and UTF-8 included.
                    EscapedCase{R"(C:\plugins\"x")", R"(C:\plugins\"x")"}, EscapedCase{"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
                    EscapedCase{"evil\x1b]0;T\x07\nFAKE", R"("evil\x1b]0;T\x07\nFAKE")"}, EscapedCase{"a\r\tb", R"("a\r\tb")"},
                    EscapedCase{std::string("a\0b", 3), R"("a\x00b")"}, EscapedCase{"del\x7f", R"("del\x7f")"},
                    // A C1 control in UTF-8, bytes that are not UTF-8, an overlong form, a cut sequence.
                    EscapedCase{"csi\xc2\x9b", R"("csi\xc2\x9b")"}, EscapedCase{"\xff\xfe\x80", R"("\xff\xfe\x80")"},
                    // The last C1 control is escaped; the no-break space after it is printable.
                    EscapedCase{"apc\xc2\x9f", R"("apc\xc2\x9f")"}, EscapedCase{"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
                    EscapedCase{"\xc0\xaf", R"("\xc0\xaf")"}, EscapedCase{"cut\xe2\x82", R"("cut\xe2\x82")"},
                    // Once quoted, quotes and backslashes are escaped; a leading quote is quoted.
                    EscapedCase{"q\"\\\n", R"("q\"\\\n")"}, EscapedCase{R"("quoted")", R"("\"quoted\"")"},
                    // Characters that reorder or hide what a line says: each by its code point.
                    EscapedCase{"exe.\u202etxt", R"("exe.\u{202E}txt")"}, EscapedCase{"a\u202a\u202b\u202c\u202db", R"("a\u{202A}\u{202B}\u{202C}\u{202D}b")"},
                    EscapedCase{"\u2066\u2067\u2068\u2069", R"("\u{2066}\u{2067}\u{2068}\u{2069}")"},
                    EscapedCase{"in\u200bvis\u200c\u200d\u200e\u200f", R"("in\u{200B}vis\u{200C}\u{200D}\u{200E}\u{200F}")"},
                    EscapedCase{"\u2060join\ufeff", R"("\u{2060}join\u{FEFF}")"}, EscapedCase{"line\u2028para\u2029", R"("line\u{2028}para\u{2029}")"},
                    EscapedCase{"\u202e\"\n", R"("\u{202E}\"\n")"},
                    // Their neighbours are printable and stay.
                    EscapedCase{"\u200a\u2010\u2027\u202f\u2065\u206a\ufefe", "\u200a\u2010\u2027\u202f\u2065\u206a\ufefe"}));

TEST(EscapedUtf8Test, ControlsAreUtf8AndStrayBytesAreNot)
{
    EXPECT_TRUE(Core::Utils::IsUtf8(std::string("a\0\x1b\n\xc3\xa9", 6)));
    EXPECT_FALSE(Core::Utils::IsUtf8("a\xff"));
    EXPECT_FALSE(Core::Utils::IsUtf8("\xe2\x82"));
}

} // namespace
} // namespace Tarvex::Testing
