#pragma once

// Checks that a file is a complete ELF shared object for this process before
// the system's loader maps it: glibc's dlopen crashes on a truncated library,
// and on one whose dynamic section, or a table it points at, lies outside
// what the file maps.
//
// Checked: the headers; every loadable segment inside the file; the dynamic
// section and unwind table inside the file-backed part of a loadable segment;
// the dynamic section ended by DT_NULL; the tables its entries point at and
// the system's loader reads before any code of the module runs (string and
// symbol tables, the hash tables, symbol versions and version records,
// relocations, initialiser and finaliser arrays and functions, the global
// offset table) inside the file-backed part of a loadable segment, each as
// far as its size is known (a table indexed by symbol as far as DT_HASH
// gives the count, else its first entry); hash tables with buckets; the
// string table ended by a NUL and the names of needed libraries, the soname
// and run paths inside it; the section header table inside the file.
// Not checked: what the tables hold (symbol values, relocation targets,
// version records past the first, hash chains), which only a crafted file
// gets wrong; no check before dlopen makes loading a crafted library safe.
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

// The same for the file open as descriptor, which this leaves open; one that
// is not a regular file is refused. Defined in ElfFileCheck.cpp.
std::optional<std::string> FindElfDescriptorDefect(int descriptor);

} // namespace Tarvex::Core::Details
