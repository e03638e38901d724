// FunctionNames on Windows: each call's function starts where the image's
// unwind table says; a symbol at or after that start, and at or before the
// call, names it.
#include <Tarvex/CallStack/Windows/CoffSymbols.h>
#include <Tarvex/CallStack/Windows/FunctionNames.h>
#include <Tarvex/CallStack/Windows/ImageFile.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace Tarvex::Core::Details {
namespace {

constexpr BYTE kChainedUnwindInfo = 0x4; // UNW_FLAG_CHAININFO
constexpr int kMaxChainedEntries = 32;

// Offset of the first byte of the function holding the call: of its primary
// entry when the code around the call is a chained part of it.
std::optional<std::uint32_t> FunctionStart(HMODULE module, std::uint32_t call)
{
    const auto* base = reinterpret_cast<const BYTE*>(module);
    DWORD64 imageBase = 0;
    const RUNTIME_FUNCTION* entry = RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(base + call), &imageBase, nullptr);
    if (entry == nullptr || imageBase != reinterpret_cast<DWORD64>(base)) {
        return std::nullopt;
    }
    for (int link = 0; link < kMaxChainedEntries; ++link) {
        // UNWIND_INFO: version and flags, prologue size, code count, frame
        // register, the codes (2 bytes each, padded to an even count), then
        // the chained entry.
        const BYTE* info = base + entry->UnwindData;
        if ((info[0] >> 3 & kChainedUnwindInfo) == 0) {
            return entry->BeginAddress;
        }
        entry = reinterpret_cast<const RUNTIME_FUNCTION*>(info + 4 + 2 * ((info[2] + 1) & ~1));
    }
    return std::nullopt;
}

// The image's data directory, when it lies inside the image.
std::optional<IMAGE_DATA_DIRECTORY> DirectoryOf(HMODULE module, int index)
{
    const IMAGE_OPTIONAL_HEADER64& header = NtHeadersOf(module).OptionalHeader;
    if (static_cast<DWORD>(index) >= header.NumberOfRvaAndSizes) {
        return std::nullopt;
    }
    const IMAGE_DATA_DIRECTORY directory = header.DataDirectory[index];
    if (directory.VirtualAddress == 0 || directory.VirtualAddress > header.SizeOfImage ||
        directory.Size > header.SizeOfImage - directory.VirtualAddress) {
        return std::nullopt;
    }
    return directory;
}

// The count objects of type T at offset, or null when they do not lie inside the image.
template <class T>
const T* InImage(HMODULE module, std::uint64_t offset, std::uint64_t count)
{
    const std::uint64_t size = NtHeadersOf(module).OptionalHeader.SizeOfImage;
    if (offset > size || count > (size - offset) / sizeof(T)) {
        return nullptr;
    }
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(module) + offset);
}

// Names each call that has no name yet after the exported function closest
// to it, at or before it and at or after its function's start.
void NameFromExports(HMODULE module, std::span<const std::uint32_t> calls, std::span<const std::optional<std::uint32_t>> starts,
                     std::vector<FunctionName>& names)
{
    const std::optional<IMAGE_DATA_DIRECTORY> directory = DirectoryOf(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    const auto* exports = directory ? InImage<IMAGE_EXPORT_DIRECTORY>(module, directory->VirtualAddress, 1) : nullptr;
    const auto* functions = exports ? InImage<DWORD>(module, exports->AddressOfFunctions, exports->NumberOfFunctions) : nullptr;
    const auto* nameOffsets = exports ? InImage<DWORD>(module, exports->AddressOfNames, exports->NumberOfNames) : nullptr;
    const auto* ordinals = exports ? InImage<WORD>(module, exports->AddressOfNameOrdinals, exports->NumberOfNames) : nullptr;
    if (functions == nullptr || nameOffsets == nullptr || ordinals == nullptr) {
        return;
    }
    std::vector<std::optional<DWORD>> found(calls.size()); // index of the export
    for (DWORD index = 0; index < exports->NumberOfNames; ++index) {
        if (ordinals[index] >= exports->NumberOfFunctions || InImage<char>(module, nameOffsets[index], 1) == nullptr) {
            continue;
        }
        const DWORD function = functions[ordinals[index]];
        for (std::size_t call = 0; call < calls.size(); ++call) {
            if (names[call].source == NameSource::None && starts[call] && function >= *starts[call] && function <= calls[call] &&
                (!found[call] || function > functions[ordinals[*found[call]]])) {
                found[call] = index;
            }
        }
    }
    const std::size_t imageSize = NtHeadersOf(module).OptionalHeader.SizeOfImage;
    for (std::size_t call = 0; call < calls.size(); ++call) {
        if (found[call]) {
            const DWORD at = nameOffsets[*found[call]];
            const char* name = InImage<char>(module, at, 1);
            names[call] = {std::string(name, strnlen(name, std::min(imageSize - at, kMaxSymbolName))), NameSource::Export};
        }
    }
}

// A CodeView entry in the debug directory: the image names its PDB.
bool HasProgramDatabase(HMODULE module)
{
    const std::optional<IMAGE_DATA_DIRECTORY> directory = DirectoryOf(module, IMAGE_DIRECTORY_ENTRY_DEBUG);
    const std::size_t count = directory ? directory->Size / sizeof(IMAGE_DEBUG_DIRECTORY) : 0;
    const auto* entries = InImage<IMAGE_DEBUG_DIRECTORY>(module, directory ? directory->VirtualAddress : 0, count);
    for (std::size_t index = 0; entries != nullptr && index < count; ++index) {
        if (entries[index].Type == IMAGE_DEBUG_TYPE_CODEVIEW) {
            return true;
        }
    }
    return false;
}

} // namespace

ImageFunctions NameFunctions(HMODULE module, const std::filesystem::path& file, std::span<const std::uint32_t> calls)
{
    std::vector<std::optional<std::uint32_t>> starts;
    starts.reserve(calls.size());
    for (const std::uint32_t call : calls) {
        starts.push_back(FunctionStart(module, call));
    }
    ImageFunctions functions{std::vector<FunctionName>(calls.size()), HasProgramDatabase(module)};
    const ImageFile image(module, file);
    if (image.IsOpen()) {
        const CoffSymbols symbols(module, image);
        symbols.Name(calls, starts, functions.names);
        functions.debugInformation = functions.debugInformation || symbols.HasSection(".debug_line");
    }
    NameFromExports(module, calls, starts, functions.names);
    return functions;
}

} // namespace Tarvex::Core::Details
