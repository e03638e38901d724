// StackText: the frames' texts joined into a stack's text, one line
// "#N text" per frame, innermost first, as both systems write it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace Tarvex::Core::Details {

// Appends the line of the frame at index.
inline void AppendFrameLine(std::string& stack, std::size_t index, std::string_view text)
{
    stack.append(1, '#').append(std::to_string(index)).append(1, ' ').append(text).append(1, '\n');
}

// The lines of the texts, which are strings or pointers to them.
template <class Texts>
std::string JoinFrameLines(const Texts& texts)
{
    const auto text = [](const auto& entry) -> const std::string& {
        if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>) {
            return *entry;
        } else {
            return entry;
        }
    };
    std::size_t size = 0;
    for (const auto& entry : texts) {
        size += text(entry).size() + 8;
    }
    std::string stack;
    stack.reserve(size);
    for (std::size_t index = 0; index < texts.size(); ++index) {
        AppendFrameLine(stack, index, text(texts[index]));
    }
    return stack;
}

} // namespace Tarvex::Core::Details
