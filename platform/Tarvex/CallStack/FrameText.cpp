// FrameText: the parts of a frame's text escaped and cut to fit its bound; the
// function's name gets the room that the other parts leave.
#include <Tarvex/CallStack/FrameText.h>

#include <Tarvex/Text/AsciiText.h>

#include <charconv>
#include <iterator>

namespace Tarvex::Core::Details {
namespace {

// Longest file name and module name shown.
constexpr std::size_t kMaxFileText = 256;

std::string Hex(std::uintptr_t value)
{
    char digits[2 * sizeof(value)];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
    return std::string("0x").append(std::begin(digits), end);
}

} // namespace

std::string FrameText(const FramePlace& place, ShowName show)
{
    using Utils::AsciiText;
    const std::string module = place.module.empty() ? " (" + Hex(place.offset) + ')' : " (" + AsciiText(place.module, kMaxFileText) + '+' + Hex(place.offset) + ')';
    const std::string file = place.file.empty() ? std::string() : " at " + AsciiText(place.file, kMaxFileText) + ':' + std::to_string(place.line);
    const std::size_t room = kMaxFrameText - module.size() - file.size();
    if (place.function.name.empty()) {
        return "??" + file + module;
    }
    // Escaping makes a byte four, so four times the room is as much as can show.
    const Demangled function = show(place.function.name, 4 * room);
    return AsciiText(function.text, room, function.cut || place.function.cut) + file + module;
}

} // namespace Tarvex::Core::Details
