#pragma once

// Checks that a file is a complete ELF shared object for this process before
// the system's loader maps it: glibc's dlopen crashes on a truncated library,
// and on one whose dynamic section lies outside what the file maps.
//
// Only the file's layout is checked, the way any file may be damaged: the
// headers, every loadable segment, the dynamic section and unwind table
// inside the file-backed part of a loadable segment, the section header table
// inside the file. What the dynamic entries point at is not checked: a file
// whose entries point outside it is crafted, not damaged, and no check before
// dlopen makes loading a crafted library safe.
#include <Tarvex/IoPath.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace Tarvex::Core::Details {

// Fills out with the file's bytes from offset on; false when it cannot.
using ReadBytes = std::function<bool(std::uint64_t offset, std::span<std::byte> out)>;

// Why a file of fileSize bytes is not an ELF shared object of this process's
// class, data encoding and machine with the layout above, such as "truncated:
// segment 2 ends at byte 15,872 of a 3,000-byte file"; nothing when it is one.
// Reads only ranges inside fileSize.
std::optional<std::string> FindElfDefect(std::uint64_t fileSize, const ReadBytes& read);

// The same for a file on disk, opened without blocking; one that is not a
// regular file is refused. Nothing when the file cannot be opened, so that
// the system's loader reports that in its own words. Defined in
// ElfFileCheck.cpp.
std::optional<std::string> FindElfFileDefect(const ioPath& file);

} // namespace Tarvex::Core::Details
