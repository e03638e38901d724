#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h needs it.
// Escaped: a text that comes from a plugin or a file name, made fit for one
// line of a terminal or a log, UTF-8 kept. The loader's log lines and the
// inspector's text report show such texts through it. Call-stack frames,
// which are printable ASCII, are AsciiText's.

#include <Tarvex/Text/HexEscape.h>

#include <boost/locale/utf.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace Tarvex::Core::Utils {

// Characters that can reorder or hide what a line says (the "Trojan Source"
// kind of spoofing): the bidirectional controls, the invisible characters
// and the line and paragraph separators.
inline bool IsDisguising(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2060 || c == 0xFEFF;
}

// The character that text starts with, and its length in bytes: 0 when it is
// not valid UTF-8.
struct Character {
    char32_t code = 0;
    std::size_t length = 0;
};

inline Character FirstCharacter(std::string_view text)
{
    namespace utf = boost::locale::utf;
    const char* const begin = text.data();
    const char* end = begin;
    const utf::code_point c = utf::utf_traits<char>::decode(end, begin + text.size());
    if (c == utf::illegal || c == utf::incomplete) {
        return {};
    }
    return {.code = static_cast<char32_t>(c), .length = static_cast<std::size_t>(end - begin)};
}

// The length of the character that text starts with when it is valid UTF-8,
// else 0. printable: C0 and C1 controls, DEL and the disguising characters
// count as invalid too.
inline std::size_t CharacterLength(std::string_view text, bool printable)
{
    const Character first = FirstCharacter(text);
    const char32_t c = first.code;
    if (printable && (c < 0x20 || (c >= 0x7f && c < 0xa0) || IsDisguising(c))) {
        return 0;
    }
    return first.length;
}

// Whether the whole text is valid UTF-8 (controls included).
inline bool IsUtf8(std::string_view text)
{
    for (std::size_t length = 0; !text.empty(); text.remove_prefix(length)) {
        if ((length = CharacterLength(text, false)) == 0) {
            return false;
        }
    }
    return true;
}

// text as it is when it is printable UTF-8 that does not start with a double
// quote, so ordinary names and messages stay byte for byte the same. Else
// text in double quotes, with \\, \", \n, \r, \t, \u{XXXX} for a disguising
// character, and \xNN for each byte of a control character or of a sequence
// that is not UTF-8 (as version control tools quote odd file names): one
// line, never mistaken for an unquoted text, in the order it is stored.
inline std::string Escaped(std::string_view text)
{
    bool asItIs = !text.starts_with('"');
    for (std::string_view rest = text; asItIs && !rest.empty();) {
        const std::size_t length = CharacterLength(rest, true);
        asItIs = length > 0;
        rest.remove_prefix(length);
    }
    if (asItIs) {
        return std::string(text);
    }
    std::string escaped(1, '"');
    while (!text.empty()) {
        std::size_t length = CharacterLength(text, true);
        if (length > 0) {
            escaped.append(text.substr(0, length));
            if (text.front() == '"' || text.front() == '\\') {
                escaped.insert(escaped.end() - 1, '\\');
            }
            text.remove_prefix(length);
            continue;
        }
        if (const Character character = FirstCharacter(text); IsDisguising(character.code)) {
            char code[12];
            std::snprintf(code, sizeof code, "\\u{%04X}", static_cast<unsigned>(character.code));
            escaped += code;
            text.remove_prefix(character.length);
            continue;
        }
        // A control character of one or two bytes, or a single stray byte.
        length = std::max<std::size_t>(CharacterLength(text, false), 1);
        for (const char byte : text.substr(0, length)) {
            switch (byte) {
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                AppendHexEscape(escaped, static_cast<unsigned char>(byte));
            }
        }
        text.remove_prefix(length);
    }
    return escaped += '"';
}

} // namespace Tarvex::Core::Utils
