// ImageFile: opens a module's file only when it is a regular file whose PE
// headers match the mapped image's, and reads it at offsets.
#include <Tarvex/CallStack/Windows/ImageFile.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace Tarvex::Core::Details {

ImageFile::ImageFile(HMODULE module, const std::filesystem::path& file)
{
    // Opening never waits: a pipe in the module's place is opened at once or
    // refused, and its server is allowed no more than to identify the caller.
    // Nothing is read before the handle proves to be a file on disk.
    m_handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    LARGE_INTEGER size{};
    if (GetFileType(m_handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(m_handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(m_handle, &size)) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return;
    }
    m_size = static_cast<std::uint64_t>(size.QuadPart);
    if (!HasHeadersOf(module)) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
}

ImageFile::~ImageFile()
{
    if (IsOpen()) {
        CloseHandle(m_handle);
    }
}

bool ImageFile::Read(std::uint64_t offset, void* data, std::size_t size) const
{
    if (!IsOpen() || offset > m_size || size > m_size - offset || size > MAXDWORD) {
        return false;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    return ReadFile(m_handle, data, static_cast<DWORD>(size), &read, &at) && read == size;
}

// The file header, the optional header but for the image base (which the
// loader rewrites when it moves the image) and the section table, byte for
// byte.
bool ImageFile::HasHeadersOf(HMODULE module) const
{
    const auto* base = reinterpret_cast<const char*>(module);
    const LONG headersAt = reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew;
    const IMAGE_NT_HEADERS64& mapped = NtHeadersOf(module);
    const std::size_t optionalAt = offsetof(IMAGE_NT_HEADERS64, OptionalHeader);
    const std::size_t size =
        optionalAt + mapped.FileHeader.SizeOfOptionalHeader + std::size_t{mapped.FileHeader.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
    if (mapped.FileHeader.SizeOfOptionalHeader < sizeof(IMAGE_OPTIONAL_HEADER64) || headersAt + size > mapped.OptionalHeader.SizeOfHeaders) {
        return false;
    }
    LONG fileHeadersAt = 0;
    std::vector<char> file(size);
    if (!Read(offsetof(IMAGE_DOS_HEADER, e_lfanew), &fileHeadersAt, sizeof(fileHeadersAt)) || fileHeadersAt != headersAt ||
        !Read(static_cast<std::uint64_t>(headersAt), file.data(), size)) {
        return false;
    }
    const char* memory = base + headersAt;
    const std::size_t imageBaseAt = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase);
    const std::size_t afterImageBase = imageBaseAt + sizeof(mapped.OptionalHeader.ImageBase);
    return std::memcmp(file.data(), memory, imageBaseAt) == 0 &&
           std::memcmp(file.data() + afterImageBase, memory + afterImageBase, size - afterImageBase) == 0;
}

} // namespace Tarvex::Core::Details
