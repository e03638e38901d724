// GetCallStack on modules whose symbol tables are crafted or whose names are
// huge or unprintable: the stack text stays printable and short, and no
// function is named from data that cannot be right. Also the bounded work of
// a capture through a large table while modules keep unloading.
#include "callstack/ElfImage.h"
#include "callstack/ModuleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

// A fixture module, altered, and what the stack captured in it must show.
struct Crafted {
    const char* name;
    const char* fixture;
    std::function<void(ElfImage&)> alter;
    std::function<void(const std::string&)> check;
};

void PrintTo(const Crafted& crafted, std::ostream* out)
{
    *out << crafted.name;
}

const char* const kHidden = "CaptureInLateModuleHiddenFunction";

// The exported function's frame stays named from .dynsym.
void HiddenUnnamed(const std::string& stack)
{
    EXPECT_THAT(stack, HasSubstr("#0 ?? "));
    EXPECT_THAT(stack, HasSubstr("#1 CaptureInLateModule"));
}

// Writes the value at the offset of the first set of .debug_aranges, where
// the module has that table: its length at 0, its unit's offset at 6.
void AlterAddressRanges(ElfImage& image, std::size_t offset, std::uint32_t value)
{
    if (const Elf64_Shdr* table = image.FindSection(".debug_aranges")) {
        // The table need not be aligned in the file.
        std::memcpy(&image.At<char>(table->sh_offset + offset), &value, sizeof(value));
    }
}

// The name of the function that SymbolSizeBeyondItsSection made huge.
std::string g_patchedFunction;

const Crafted kCrafted[] = {
    {"StringTableIsCode", TARVEX_TEST_LATE_MODULE,
     [](ElfImage& image) { image.Section(image.SectionIndex(".symtab")).sh_link = static_cast<Elf64_Word>(image.SectionIndex(".text")); }, HiddenUnnamed},
    // A function before the hidden one, as large as an address space.
    {"SymbolSizeBeyondItsSection", TARVEX_TEST_LATE_MODULE,
     [](ElfImage& image) {
         const Elf64_Sym& hidden = image.Function(kHidden);
         for (Elf64_Sym* symbol : image.Functions()) {
             if (symbol->st_value < hidden.st_value) {
                 g_patchedFunction = image.Name(*symbol);
                 symbol->st_size = ~Elf64_Xword{0};
                 return;
             }
         }
         ADD_FAILURE() << "no function before the hidden one";
     },
     [](const std::string& stack) {
         EXPECT_THAT(stack, HasSubstr(std::string("#0 (anonymous namespace)::") + kHidden));
         EXPECT_THAT(stack, Not(HasSubstr(g_patchedFunction)));
     }},
    {"UnprintableName", TARVEX_TEST_LATE_MODULE,
     [](ElfImage& image) {
         char* hidden = std::strstr(image.Name(image.Function(kHidden)), "Hidden");
         hidden[3] = '\x01';
         hidden[4] = '\x7f';
     },
     [](const std::string& stack) { EXPECT_THAT(stack, HasSubstr("CaptureInLateModuleHid\\x01\\x7fnFunction")); }},
    // The table of section names claims a terabyte: it is not read, and the
    // symbols still name the frames.
    {"HugeSectionNameTable", TARVEX_TEST_LATE_MODULE, [](ElfImage& image) { image.Section(image.SectionIndex(".shstrtab")).sh_size = Elf64_Xword{1} << 40; },
     [](const std::string& stack) { EXPECT_THAT(stack, HasSubstr(std::string("#0 (anonymous namespace)::") + kHidden)); }},
    // No function lies in code that is not executable.
    {"CodeNotExecutable", TARVEX_TEST_LATE_MODULE, [](ElfImage& image) { image.Section(image.SectionIndex(".text")).sh_flags &= ~Elf64_Xword{SHF_EXECINSTR}; },
     [](const std::string& stack) {
         EXPECT_THAT(stack, HasSubstr("#0 ?? "));
         EXPECT_THAT(stack, HasSubstr("#1 ?? "));
         EXPECT_THAT(stack, Not(HasSubstr("CaptureInLateModule")));
     }},
    // Without a table of address ranges, the units are found by their own
    // (clang emits no table: its modules stay as they are).
    {"NoAddressRangeTable", TARVEX_TEST_LATE_MODULE,
     [](ElfImage& image) {
         if (Elf64_Shdr* table = image.FindSection(".debug_aranges")) {
             table->sh_type = SHT_NOTE;
         }
     },
     [](const std::string& stack) {
         EXPECT_THAT(stack, HasSubstr(std::string(kHidden) + "(std::"));
         EXPECT_THAT(stack, HasSubstr("LateModule.cpp:"));
     }},
    // A table whose first set claims more bytes than the table holds, or names
    // a unit past the end of .debug_info: the frames keep their names.
    {"AddressRangeSetLongerThanItsTable", TARVEX_TEST_LATE_MODULE, [](ElfImage& image) { AlterAddressRanges(image, 0, 0xfffffff0); },
     [](const std::string& stack) { EXPECT_THAT(stack, HasSubstr(std::string("#0 (anonymous namespace)::") + kHidden)); }},
    {"AddressRangesOfAUnitPastTheUnits", TARVEX_TEST_LATE_MODULE, [](ElfImage& image) { AlterAddressRanges(image, 6, 0xfffffff0); },
     [](const std::string& stack) { EXPECT_THAT(stack, HasSubstr(std::string("#0 (anonymous namespace)::") + kHidden)); }},
    {"NestedTemplateName", TARVEX_TEST_NESTED_TEMPLATE_MODULE, [](ElfImage&) {},
     [](const std::string& stack) {
         const std::string first = stack.substr(0, stack.find('\n'));
         EXPECT_THAT(first, HasSubstr("CaptureInNestedTemplate<"));
         EXPECT_THAT(first, HasSubstr("…"));
     }},
};

class CraftedSymbolsTest : public testing::TestWithParam<Crafted> {};

// Every frame text, after "#N ", is at most 1,024 bytes, "…" included, and
// printable ASCII, "…" aside.
TEST_P(CraftedSymbolsTest, NamesFramesWithPrintableBoundedText)
{
    const TempFolder folder("tarvex-crafted-symbols");
    ElfImage image(GetParam().fixture);
    GetParam().alter(image);
    const std::filesystem::path file = folder.Path() / "libCrafted.so";
    image.Write(file);

    const std::string stack = CaptureInModule(file.c_str(), /*close=*/true).stack;
    GetParam().check(stack);
    std::istringstream lines(stack);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size() - line.find(' ') - 1, 1024u) << line.substr(0, 200);
        std::string rest = line;
        for (std::string::size_type cut; (cut = rest.find("…")) != std::string::npos;) {
            rest.erase(cut, std::strlen("…"));
        }
        EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << line.substr(0, 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, CraftedSymbolsTest, testing::ValuesIn(kCrafted), [](const auto& info) { return std::string(info.param.name); });

// A capture while other threads open and close modules without pause, through
// a hundred frames of a module whose symbol table takes milliseconds to read:
// a module unloaded during the capture makes what was described doubtful for
// later captures, yet the capture ends instead of waiting for a quiet moment.
TEST(CraftedSymbolsTest, CaptureEndsWhileOtherThreadsKeepUnloadingModules)
{
    const TempFolder folder("tarvex-crafted-symbols");
    ElfImage image(TARVEX_TEST_LATE_MODULE);
    image.GrowSymbolTable(500'000);
    const std::filesystem::path file = folder.Path() / "libLargeSymbolTable.so";
    image.Write(file);
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto captureUnder = reinterpret_cast<void (*)(int, std::string&)>(dlsym(module, "CaptureInLateModuleUnder"));
    ASSERT_NE(captureUnder, nullptr);

    constexpr int kOpeners = 3;
    std::atomic<int> unloading{0};
    std::atomic<bool> captured{false};
    std::atomic<bool> gaveUp{false};
    std::vector<std::thread> openers;
    for (int index = 0; index < kOpeners; ++index) {
        const std::string opened = (folder.Path() / ("libUnloadedInALoop" + std::to_string(index) + ".so")).string();
        std::filesystem::copy_file(TARVEX_TEST_STRIPPED_MODULE, opened);
        openers.emplace_back([&, opened] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            for (bool first = true; !captured && !gaveUp; first = false) {
                if (void* module = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                    dlclose(module);
                }
                unloading += first ? 1 : 0;
                gaveUp = gaveUp || std::chrono::steady_clock::now() > deadline;
            }
        });
    }
    while (unloading < kOpeners) {
        std::this_thread::yield();
    }
    std::string stack;
    captureUnder(100, stack);
    captured = true;
    for (std::thread& opener : openers) {
        opener.join();
    }
    dlclose(module);
    EXPECT_FALSE(gaveUp) << "the capture ended only once the other threads stopped unloading";
    EXPECT_THAT(stack, HasSubstr(kHidden));
}

} // namespace
} // namespace Tarvex::Testing
