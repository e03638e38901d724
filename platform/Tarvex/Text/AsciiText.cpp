// AsciiText: room for the cut mark is kept as long as more may follow, so
// the cut always fits within the bound.
#include <Tarvex/Text/AsciiText.h>

#include <Tarvex/Text/HexEscape.h>

namespace Tarvex::Core::Utils {

std::string AsciiText(std::string_view text, std::size_t limit, bool goesOn)
{
    std::string out;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        const std::size_t size = byte >= 0x20 && byte < 0x7f ? 1 : 4;
        // Room for the mark unless this is the last byte and nothing follows.
        const bool last = index + 1 == text.size() && !goesOn;
        if (out.size() + size + (last ? 0 : kCutMark.size()) > limit) {
            return out.append(kCutMark);
        }
        if (size == 1) {
            out.push_back(static_cast<char>(byte));
        } else {
            AppendHexEscape(out, byte);
        }
    }
    return goesOn ? out.append(kCutMark) : out;
}

} // namespace Tarvex::Core::Utils
