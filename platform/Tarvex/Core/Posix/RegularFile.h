#pragma once

// NotARegularFile: the refusal of a plugin file that is no regular file. A
// FIFO blocks the open that dlopen or a check of the file makes, and a socket
// or device is no library either.
#include <sys/stat.h>

#include <optional>
#include <string>

namespace Tarvex::Core::Details {

// Nothing for a regular file; else why it is refused, such as "it is not a
// regular file but a FIFO".
inline std::optional<std::string> NotARegularFile(mode_t mode)
{
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    const char* kind = S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISDIR(mode)  ? "a directory"
                                        : "a special file";
    return std::string("it is not a regular file but ") + kind;
}

} // namespace Tarvex::Core::Details
