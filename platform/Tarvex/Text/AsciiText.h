#pragma once

// AsciiText: a text made printable ASCII and cut to a bound, for the frames
// of a call stack, which end up in exception reports read anywhere: every
// byte other than printable ASCII is written as \xNN (UTF-8 too, so that no
// terminal or log can take a frame's bytes for control), and a cut text ends
// with "…" within the bound. Texts for logs and reports that keep UTF-8 are
// Escaped's.

#include <cstddef>
#include <string>
#include <string_view>

namespace Tarvex::Core::Utils {

inline constexpr std::string_view kCutMark = "…";

// At most limit bytes (limit at least the size of kCutMark): text with bytes
// other than printable ASCII escaped, ending with kCutMark when it is cut.
// goesOn says that text is itself the start of a longer one, so it ends with
// kCutMark in any case.
std::string AsciiText(std::string_view text, std::size_t limit, bool goesOn = false);

} // namespace Tarvex::Core::Utils
