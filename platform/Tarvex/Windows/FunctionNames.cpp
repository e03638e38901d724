// FunctionNames on Windows: each call's function starts where the image's
// unwind table says; a symbol at or after that start, and at or before the
// call, names it.
#include <Tarvex/Windows/CoffSymbols.h>
#include <Tarvex/Windows/FunctionNames.h>
#include <Tarvex/Windows/ImageFile.h>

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

// Offsets of count objects of type T at offset lie inside the image.
template <class T>
const T* InImage(HMODULE module, std::uint64_t offset, std::uint64_t count)
{
    const std::uint64_t size = NtHeadersOf(module).OptionalHeader.SizeOfImage;
    if (offset > size || count > (size - offset) / sizeof(T)) {
        return nullptr;
    }
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(module) + offset);
}

// Keeps, for each call, the exported function at or after its start, at or
// before the call, closest to the call.
void NameFromExports(HMODULE module, std::span<const std::uint32_t> calls, std::span<const std::optional<std::uint32_t>> starts,
                     std::vector<FunctionName>& names)
{
    const std::optional<IMAGE_DATA_DIRECTORY> directory = DirectoryOf(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    const auto* exports = directory ? InImage<IMAGE_EXPORT_DIRECTORY>(module, directory->VirtualAddress, 1) : nullptr;
    if (exports == nullptr) {
        return;
    }
    const auto* functions = InImage<DWORD>(module, exports->AddressOfFunctions, exports->NumberOfFunctions);
    const auto* nameOffsets = InImage<DWORD>(module, exports->AddressOfNames, exports->NumberOfNames);
    const auto* ordinals = InImage<WORD>(module, exports->AddressOfNameOrdinals, exports->NumberOfNames);
    if (functions == nullptr || nameOffsets == nullptr || ordinals == nullptr) {
        return;
    }
    std::vector<std::uint32_t> found(calls.size());
    for (DWORD index = 0; index < exports->NumberOfNames; ++index) {
        if (ordinals[index] >= exports->NumberOfFunctions) {
            continue;
        }
        const DWORD function = functions[ordinals[index]];
        const char* name = InImage<char>(module, nameOffsets[index], 1);
        for (std::size_t call = 0; call < calls.size(); ++call) {
            if (name != nullptr && starts[call] && function >= *starts[call] && function <= calls[call] && function >= found[call] &&
                names[call].source == NameSource::None) {
                found[call] = function;
                const std::size_t room = NtHeadersOf(module).OptionalHeader.SizeOfImage - nameOffsets[index];
                names[call].name.assign(name, strnlen(name, std::min(room, kMaxSymbolName)));
            }
        }
    }
    for (FunctionName& name : names) {
        if (name.source == NameSource::None && !name.name.empty()) {
            name.source = NameSource::Export;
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
