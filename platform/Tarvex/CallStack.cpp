// GetCallStack: the calling thread's stack as text, one frame per line with
// function names. The Windows part is in Windows/CallStack.inc; the POSIX
// part, below, uses libbacktrace.
#include <Tarvex/Exception.h>

#if defined(_WIN32)
#include "Windows/CallStack.inc"
#else

#include <boost/config.hpp>
#include <boost/core/demangle.hpp>

#include <backtrace.h>
#include <link.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace Tarvex {
namespace {

// Load addresses of the modules open in the process, sorted.
std::vector<std::uintptr_t> LoadedModules()
{
    std::vector<std::uintptr_t> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            static_cast<std::vector<std::uintptr_t>*>(data)->push_back(info->dlpi_addr);
            return 0;
        },
        &modules);
    std::sort(modules.begin(), modules.end());
    return modules;
}

// Load address of the module whose segments hold pc.
std::optional<std::uintptr_t> ModuleOf(std::uintptr_t pc)
{
    struct Search {
        std::uintptr_t pc;
        std::optional<std::uintptr_t> module;
    } search{pc, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& search = *static_cast<Search*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && search.pc >= start && search.pc - start < segment.p_memsz) {
                    search.module = info->dlpi_addr;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.module;
}

void IgnoreError(void*, const char*, int) {}

// A libbacktrace state and the modules that were open when it was made. A
// state reads the module list once and is never freed, and each one costs
// megabytes once debug information is read. So one is shared by every
// capture, and a new one is made only when a frame lies in a module opened
// since.
struct Symbolizer {
    backtrace_state* state = nullptr;
    std::vector<std::uintptr_t> modules;

    void Renew()
    {
        // Single-threaded state: GetCallStack serialises every use.
        state = backtrace_create_state(nullptr, /*threaded=*/0, IgnoreError, nullptr);
        modules = LoadedModules();
    }
};

struct Capture {
    explicit Capture(const Symbolizer& used) : symbolizer(used) {}

    const Symbolizer& symbolizer;
    std::ostringstream text;
    unsigned int frame = 0;
    bool named = false;
    bool unknownModule = false; // an unnamed frame lies in a module the symbolizer does not know
};

void AppendSymbol(void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t)
{
    auto& capture = *static_cast<Capture*>(data);
    capture.named = symbol != nullptr;
    capture.text << (symbol != nullptr ? boost::core::demangle(symbol) : std::string("??"));
}

int AppendFrame(void* data, std::uintptr_t pc, const char* file, int line, const char* function)
{
    auto& capture = *static_cast<Capture*>(data);
    capture.text << '#' << capture.frame++ << ' ';
    if (function != nullptr) {
        capture.text << boost::core::demangle(function);
    } else {
        // No debug information: fall back to the symbol tables, which also
        // name functions of hidden visibility.
        capture.named = false;
        backtrace_syminfo(capture.symbolizer.state, pc, AppendSymbol, IgnoreError, data);
        if (!capture.named) {
            const std::optional<std::uintptr_t> module = ModuleOf(pc);
            const auto& known = capture.symbolizer.modules;
            capture.unknownModule |= module && !std::binary_search(known.begin(), known.end(), *module);
        }
    }
    if (file != nullptr) {
        capture.text << " at " << file << ':' << line;
    }
    capture.text << '\n';
    return 0;
}

// Describes the stack of GetCallStack's caller; false when a frame lies in a
// module the symbolizer does not know.
BOOST_NOINLINE bool Describe(const Symbolizer& symbolizer, std::string& text)
{
    Capture capture{symbolizer};
    if (symbolizer.state != nullptr) {
        backtrace_full(symbolizer.state, /*skip=*/2, AppendFrame, IgnoreError, &capture);
    }
    text = std::move(capture.text).str();
    return !capture.unknownModule;
}

} // namespace

std::string GetCallStack()
{
    // Captures run one at a time: they are short, and libbacktrace's own
    // locking is not visible to ThreadSanitizer. The symbolizer is never
    // destroyed, as captures may still run while the process exits.
    static std::mutex mutex;
    static Symbolizer& symbolizer = *new Symbolizer;
    const std::lock_guard lock(mutex);
    if (symbolizer.state == nullptr) {
        symbolizer.Renew();
    }
    std::string text;
    if (!Describe(symbolizer, text)) {
        symbolizer.Renew();
        Describe(symbolizer, text);
    }
    return text;
}

} // namespace Tarvex

#endif
