#pragma once

// ImageFile: the file of a module mapped in the process, read with bounded
// reads at given offsets, for the parts of it the loader does not map (the
// COFF symbol table and its string table).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace Tarvex::Core::Details {

// The PE headers of the image mapped at module.
inline const IMAGE_NT_HEADERS64& NtHeadersOf(HMODULE module)
{
    const auto* base = reinterpret_cast<const char*>(module);
    return *reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

class ImageFile {
public:
    // Opens the file of the module mapped at module. It stays closed unless it
    // is a regular file on disk whose headers are those of the mapped image:
    // a file put in the module's place after it was loaded is not read.
    ImageFile(HMODULE module, const std::filesystem::path& file);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

    // Reads size bytes at offset: false when the file is closed or ends before them.
    bool Read(std::uint64_t offset, void* data, std::size_t size) const;

private:
    bool HasHeadersOf(HMODULE module) const;

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::uint64_t m_size = 0;
};

} // namespace Tarvex::Core::Details
