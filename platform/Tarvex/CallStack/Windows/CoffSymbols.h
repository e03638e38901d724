#pragma once

// CoffSymbols: the COFF symbol table and string table of an image's file,
// which MinGW's linker writes unless the image is stripped, read in chunks
// and never kept.
#include <Tarvex/CallStack/Windows/FunctionName.h>
#include <Tarvex/CallStack/Windows/ImageFile.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvex::Core::Details {

class CoffSymbols {
public:
    // file must be the open file of the image mapped at module.
    CoffSymbols(HMODULE module, const ImageFile& file);

    // Names each call that has no name yet after the function symbol closest
    // to it, at or before it and at or after its function's start.
    void Name(std::span<const std::uint32_t> calls, std::span<const std::optional<std::uint32_t>> starts, std::vector<FunctionName>& names) const;

    // True when the image has a section of that name (long names live in the
    // string table).
    bool HasSection(std::string_view name) const;

private:
    std::string NameOf(const IMAGE_SYMBOL& symbol) const;
    std::string StringAt(std::uint32_t offset) const;

    HMODULE m_module;
    const ImageFile& m_file;
    std::uint64_t m_symbolsAt = 0;
    DWORD m_count = 0;
    std::uint32_t m_stringsSize = 0; // of the string table, its 4-byte size included
};

} // namespace Tarvex::Core::Details
