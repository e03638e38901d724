// FrameText: the parts of a frame's text escaped and cut to fit its bound; the
// function's name gets the room that the other parts leave.
#include <Tarvex/Elf/FrameText.h>

#include <Tarvex/Elf/Demangle.h>

#include <charconv>
#include <iterator>

namespace Tarvex {
namespace {

constexpr std::string_view kEllipsis = "…";
// Longest file name and module name shown.
constexpr std::size_t kMaxFileText = 256;

// The text with bytes other than printable ASCII escaped, cut with "…" to at
// most limit bytes (when cut is set, the text is known to go on). Room for
// "…" is kept as long as more may follow, so the cut always fits.
std::string Printable(std::string_view text, std::size_t limit, bool cut = false)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        const std::size_t size = byte >= 0x20 && byte < 0x7f ? 1 : 4;
        // Room for "…" unless this is the last byte and nothing follows.
        const bool last = index + 1 == text.size() && !cut;
        if (out.size() + size + (last ? 0 : kEllipsis.size()) > limit) {
            return out.append(kEllipsis);
        }
        if (size == 1) {
            out.push_back(static_cast<char>(byte));
        } else {
            out.append("\\x").append(1, kDigits[byte >> 4]).append(1, kDigits[byte & 0xf]);
        }
    }
    return cut ? out.append(kEllipsis) : out;
}

std::string Hex(std::uintptr_t value)
{
    char digits[2 * sizeof(value)];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
    return std::string("0x").append(std::begin(digits), end);
}

} // namespace

std::string FrameText(const FramePlace& place)
{
    const std::string module = place.module.empty() ? " (" + Hex(place.offset) + ')' : " (" + Printable(place.module, kMaxFileText) + '+' + Hex(place.offset) + ')';
    const std::string file = place.file.empty() ? std::string() : " at " + Printable(place.file, kMaxFileText) + ':' + std::to_string(place.line);
    const std::size_t room = kMaxFrameText - module.size() - file.size();
    if (place.function.name.empty()) {
        return "??" + file + module;
    }
    // Escaping makes a byte four, so four times the room is as much as can show.
    const Demangled function = Demangle(place.function.name, 4 * room);
    return Printable(function.text, room, function.cut || place.function.cut) + file + module;
}

} // namespace Tarvex
