// FunctionNames: reads the function symbols of the module files that hold the
// addresses asked about, one module file mapped at a time.
#include <Tarvex/Posix/FunctionNames.h>

#include <boost/core/demangle.hpp>
#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <elf.h>
#include <link.h>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <span>
#include <system_error>

namespace Tarvex::Core::Details {
namespace {

// ELF class of this process's modules.
constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

// A module open in the process and the addresses asked about that lie in it.
struct Module {
    std::string file;
    std::uintptr_t bias = 0;
    std::vector<std::size_t> indices;
};

// Groups the addresses by the module whose loadable segments hold their calls.
std::vector<Module> FindModules(const std::vector<std::uintptr_t>& addresses)
{
    struct Search {
        const std::vector<std::uintptr_t>& addresses;
        std::vector<bool> placed;
        std::vector<Module> modules;
    } search{addresses, std::vector<bool>(addresses.size()), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& search = *static_cast<Search*>(data);
            Module module{{}, info->dlpi_addr, {}};
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) {
                    continue;
                }
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                for (std::size_t index = 0; index < search.addresses.size(); ++index) {
                    const std::uintptr_t call = search.addresses[index] - 1;
                    if (!search.placed[index] && call >= start && call - start < segment.p_memsz) {
                        search.placed[index] = true;
                        module.indices.push_back(index);
                    }
                }
            }
            if (!module.indices.empty()) {
                // Only the names of modules the stack runs in are read: a module
                // that another thread is opening right now holds none of its
                // calls, and its name is still being written.
                module.file = info->dlpi_name != nullptr ? info->dlpi_name : "";
                search.modules.push_back(std::move(module));
            }
            return 0;
        },
        &search);
    return std::move(search.modules);
}

// The function symbols of one mapped ELF file of this machine's class: its
// .symtab, else its .dynsym; empty when the file is not such a file or is cut short.
class SymbolTable {
public:
    explicit SymbolTable(std::span<const char> file)
    {
        const auto* header = At<ElfW(Ehdr)>(file, 0, 1);
        if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != kNativeClass ||
            header->e_shentsize != sizeof(ElfW(Shdr))) {
            return;
        }
        const auto* sections = At<ElfW(Shdr)>(file, header->e_shoff, header->e_shnum);
        if (sections == nullptr) {
            return;
        }
        const std::span<const ElfW(Shdr)> all(sections, header->e_shnum);
        const ElfW(Shdr)* symbols = Find(all, SHT_SYMTAB);
        if (symbols == nullptr) {
            symbols = Find(all, SHT_DYNSYM);
        }
        if (symbols == nullptr || symbols->sh_entsize != sizeof(ElfW(Sym)) || symbols->sh_link >= all.size()) {
            return;
        }
        const ElfW(Shdr)& names = all[symbols->sh_link];
        const std::size_t count = symbols->sh_size / sizeof(ElfW(Sym));
        const auto* first = At<ElfW(Sym)>(file, symbols->sh_offset, count);
        const char* text = At<char>(file, names.sh_offset, names.sh_size);
        if (first != nullptr && text != nullptr) {
            m_symbols = {first, count};
            m_names = {text, names.sh_size};
        }
    }

    // Name of the function whose code holds the offset from the load address, or null.
    const char* FunctionAt(std::uintptr_t offset) const
    {
        for (const ElfW(Sym)& symbol : m_symbols) {
            const unsigned char type = ELF64_ST_TYPE(symbol.st_info);
            if ((type == STT_FUNC || type == STT_GNU_IFUNC) && symbol.st_shndx != SHN_UNDEF && offset >= symbol.st_value &&
                offset - symbol.st_value < symbol.st_size && symbol.st_name < m_names.size() &&
                std::memchr(m_names.data() + symbol.st_name, '\0', m_names.size() - symbol.st_name) != nullptr) {
                return m_names.data() + symbol.st_name;
            }
        }
        return nullptr;
    }

private:
    // The count objects of type T at the offset, or null when they do not lie
    // inside the file or are misaligned.
    template <class T>
    static const T* At(std::span<const char> file, std::uint64_t offset, std::uint64_t count)
    {
        if (offset > file.size() || count > (file.size() - offset) / sizeof(T)) {
            return nullptr;
        }
        const char* start = file.data() + offset;
        return reinterpret_cast<std::uintptr_t>(start) % alignof(T) == 0 ? reinterpret_cast<const T*>(start) : nullptr;
    }

    static const ElfW(Shdr)* Find(std::span<const ElfW(Shdr)> sections, ElfW(Word) type)
    {
        for (const ElfW(Shdr)& section : sections) {
            if (section.sh_type == type) {
                return &section;
            }
        }
        return nullptr;
    }

    std::span<const ElfW(Sym)> m_symbols;
    std::span<const char> m_names;
};

// The module's file name; the main program appears without a name.
std::string ShownName(const std::string& file)
{
    std::error_code error;
    const std::filesystem::path path = file.empty() ? std::filesystem::read_symlink("/proc/self/exe", error) : std::filesystem::path(file);
    return path.filename().string();
}

std::string Hex(std::uintptr_t value)
{
    char digits[2 * sizeof(value)];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
    return std::string("0x").append(std::begin(digits), end);
}

// Describes the addresses of one module, reading its file once.
void DescribeModule(const Module& module, const std::vector<std::uintptr_t>& addresses, std::vector<std::string>& texts)
{
    using namespace boost::interprocess;
    mapped_region region;
    // The main program comes without a name. A name that is no path, as the
    // vDSO's, has no file behind it: opening it would read the working folder.
    if (module.file.empty() || module.file.find('/') != std::string::npos) {
        try {
            region = mapped_region(file_mapping(module.file.empty() ? "/proc/self/exe" : module.file.c_str(), read_only), read_only);
        } catch (const interprocess_exception&) {
            // The file is gone or unreadable: the frames stay unnamed.
        }
    }
    const SymbolTable symbols({static_cast<const char*>(region.get_address()), region.get_size()});
    const std::string shown = ShownName(module.file);
    for (const std::size_t index : module.indices) {
        const std::uintptr_t offset = addresses[index] - module.bias;
        const char* function = symbols.FunctionAt(offset - 1);
        texts[index] = (function != nullptr ? boost::core::demangle(function) : std::string("??")) + " (" + shown + '+' + Hex(offset) + ')';
    }
}

} // namespace

std::vector<std::string> DescribeReturnAddresses(const std::vector<std::uintptr_t>& addresses)
{
    std::vector<std::string> texts(addresses.size());
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        texts[index] = std::string("?? (").append(Hex(addresses[index])).append(1, ')');
    }
    for (const Module& module : FindModules(addresses)) {
        DescribeModule(module, addresses, texts);
    }
    return texts;
}

} // namespace Tarvex::Core::Details
