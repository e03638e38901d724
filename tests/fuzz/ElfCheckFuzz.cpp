// libFuzzer target: the plugin file check on any bytes. It must never crash
// and never ask for bytes outside the file it was given.
#include <Tarvex/Core/PluginFile/ElfCheck.h>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
    Tarvex::Core::Details::FindElfDefect(file.size(), [file](std::uint64_t offset, std::span<std::byte> out) {
        if (offset > file.size() || out.size() > file.size() - offset) {
            std::abort();
        }
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    });
    return 0;
}
