#pragma once

// Not for hosts: installed only because Text/Escaped.h needs it.
// HexEscape: the \xNN form of one byte, written the same way by both escapers
// of text (Escaped for logs and reports, AsciiText for call stacks).

#include <string>

namespace Tarvex::Core::Utils {

// Appends byte as \xNN with two lower-case hexadecimal digits.
inline void AppendHexEscape(std::string& out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out.append("\\x").append(1, kDigits[byte >> 4]).append(1, kDigits[byte & 0xf]);
}

} // namespace Tarvex::Core::Utils
