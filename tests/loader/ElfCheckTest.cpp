// Damaged copies of a real fixture module, made at test time: the loader
// refuses each before the system's loader sees it, and says what is wrong.
#include "LoaderFixture.h"
#include "loader/ElfDamage.h"
#include "support/Watchdog.h"

#include <Tarvex/Core/PluginFile/ElfCheck.h>
#include <Tarvex/Core/Posix/FileCheckedHook.h>

#include <gmock/gmock.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace Tarvex::Testing {
namespace {

using Core::Details::PluginState;
using testing::ContainsRegex;
using testing::HasSubstr;

// One row of the damage table. The label becomes the suffix of the test's name, so it has to be
// unique within the suite and made of letters and digits. PrintTo shows that label on a failure,
// in place of a dump of the object's bytes.
struct DamageCase {
    std::string label;
    std::function<void(Bytes&)> damage;
    // Searched for anywhere in the error description with ContainsRegex, which is why literal
    // parentheses are escaped. Numbers that a case fixes itself, such as 3,000 or 0x70000000, are
    // written out; those that depend on how the fixture module was built are left as patterns.
    std::string expected; // regular expression
    friend void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.label; }
};

// A folder of its own with one module, LoaderDamaged: a copy of LoaderGood
// after the case's damage.
class DamagedModuleTest : public LoaderTest, public testing::WithParamInterface<DamageCase> {
protected:
    // The process id in the folder's name keeps test processes that run at the same time apart.
    // All the work is done here because the damaged file and the plugin folder must be in place
    // before the test body asks for a load.
    DamagedModuleTest()
        : m_folder(std::filesystem::temp_directory_path() / ("tarvex-elf-" + std::to_string(::getpid()) + "-" + NewGroupName()))
    {
        std::filesystem::create_directories(m_folder);
        // The damage is done to bytes in memory and written under another name, so the fixture
        // file that other tests read stays as it was built.
        Bytes bytes = ReadFile(FixtureFile("LoaderGood"));
        // A damage that needs a certain segment, dynamic entry or section header throws
        // std::logic_error when the fixture has none. The test then fails, instead of passing an
        // undamaged copy to the loader.
        GetParam().damage(bytes);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader can look at the file.
        std::ofstream(m_folder / Core::GetPlatformModuleName(ioPath("LoaderDamaged")).native(), std::ios::binary).write(bytes.data(), bytes.size());
        loader.SetPluginDir(ioPath(m_folder));
    }

    ~DamagedModuleTest() override { std::filesystem::remove_all(m_folder); }

private:
    std::filesystem::path m_folder;
};

TEST_P(DamagedModuleTest, IsRefusedWithWhatIsWrong)
{
    LoadPlugins({"LoaderDamaged"});
    EXPECT_EQ(loader.GetPluginState("LoaderDamaged"), PluginState::LoadFailed);
    const std::string description = loader.GetErrorDescription("LoaderDamaged");
    EXPECT_THAT(description, HasSubstr("is not a loadable library: "));
    EXPECT_THAT(description, ContainsRegex(GetParam().expected));
    // The reason that the description gives, logged before the load's line.
    const std::string reason = description.substr(description.find("is not a loadable library: ") + std::strlen("is not a loadable library: "));
    // ElementsAre accepts exactly these three lines in this order, so a further log line fails the
    // test as well. The reason is cut from the description itself, which ties the two texts
    // together without repeating each case's pattern.
    EXPECT_THAT(log.Texts(), testing::ElementsAre("Plugins list to load: LoaderDamaged", "ErrorDescription: " + reason, "LoaderDamaged loading failed "));
}

// Some cases follow from their numbers. A cut to 40 bytes ends inside the 64-byte ELF header.
// CutInsideTheSectionHeaders(2) keeps two 64-byte entries of the table. Moving DT_RELASZ to
// 0x70000000 changes only the length of the relocations, so the address in the message is the
// fixture's own and is matched as a pattern. A program header offset of 0xFFFFFFFFFFFFFFF0 is 16
// short of 2^64, so adding even one 56-byte header overflows; the expected text therefore says
// "past" the largest 64-bit number and gives no exact end.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedModuleTest,
    testing::Values(
        // glibc's dlopen dies with SIGBUS on this one.
        DamageCase{"CutTo3000Bytes", Truncate(3000), "truncated: segment [0-9]+ ends at byte [1-9][0-9]?,[0-9]{3} of a 3,000-byte file"},
        DamageCase{"CutInsideTheHeader", Truncate(40), "truncated: the ELF header ends at byte 64 of a 40-byte file"},
        DamageCase{"CutInsideTheMagicNumber", Truncate(2), "not an ELF file"},
        DamageCase{"Class32", Set<unsigned char>(EI_CLASS, ELFCLASS32), "class 1 \\(32-bit\\); this process loads class 2 \\(64-bit\\)"},
        DamageCase{"BigEndian", Set<unsigned char>(EI_DATA, ELFDATA2MSB), "data encoding 2 \\(big-endian\\); this process loads 1 \\(little-endian\\)"},
        DamageCase{"OtherMachine", Set<std::uint16_t>(offsetof(Elf64_Ehdr, e_machine), EM_PPC64), "for machine 21; this process runs on machine"},
        DamageCase{"Executable", Set<std::uint16_t>(offsetof(Elf64_Ehdr, e_type), ET_EXEC), "type 2 \\(executable, ET_EXEC\\), not a shared object"},
        DamageCase{"ProgramHeadersOfAWrongSize", Set<std::uint16_t>(offsetof(Elf64_Ehdr, e_phentsize), 48),
                   "program headers of 48 bytes; a 64-bit ELF file has 56"},
        DamageCase{"CutOneByteInsideTheLastSegment", CutInsideTheLastSegment, "truncated: segment [0-9]+ ends at byte [0-9,]+ of a [0-9,]+-byte file"},
        DamageCase{"CutAfterTheLastSegment", CutAfterTheSegments, "truncated: the section header table ends at byte [0-9,]+ of a [0-9,]+-byte file"},
        DamageCase{"CutInsideTheSectionHeaderTable", CutInsideTheSectionHeaders(2),
                   "truncated: the section header table ends at byte [0-9,]+ of a [0-9,]+-byte file"},
        // glibc's dlopen dies with SIGSEGV on these two.
        DamageCase{"DynamicSectionOutsideTheSegments", MoveSegment(PT_DYNAMIC, FarAway, 0x1f0),
                   "the dynamic section \\(PT_DYNAMIC\\) at 0x70000000 lies outside the file-backed part of every loadable segment"},
        DamageCase{"DynamicSectionInAZeroFilledTail", MoveSegment(PT_DYNAMIC, ZeroFilledTail, 8),
                   "the dynamic section \\(PT_DYNAMIC\\) at 0x[0-9a-f]+ lies outside the file-backed part of every loadable segment"},
        // Loads, and the first exception thrown through it crashes the unwinder.
        DamageCase{"UnwindTableOutsideTheSegments", MoveSegment(PT_GNU_EH_FRAME, FarAway, 0x6c),
                   "the unwind table \\(PT_GNU_EH_FRAME\\) at 0x70000000 lies outside the file-backed part of every loadable segment"},
        // glibc's dlopen dies with SIGSEGV on the tables and names outside the file.
        DamageCase{"StringTableOutsideTheSegments", SetDynamicEntry(DT_STRTAB, FarAway),
                   "the string table \\(DT_STRTAB\\) at 0x70000000 lies outside the file-backed part of every loadable segment"},
        DamageCase{"GnuHashTableOutsideTheSegments", SetDynamicEntry(DT_GNU_HASH, FarAway),
                   "the GNU hash table \\(DT_GNU_HASH\\) at 0x70000000 lies outside the file-backed part of every loadable segment"},
        DamageCase{"SymbolTableInAZeroFilledTail", SetDynamicEntry(DT_SYMTAB, ZeroFilledTail),
                   "the symbol table \\(DT_SYMTAB\\) at 0x[0-9a-f]+ lies outside the file-backed part of every loadable segment"},
        DamageCase{"VersionTableOutsideTheSegments", SetDynamicEntry(DT_VERSYM, FarAway),
                   "the symbol versions \\(DT_VERSYM\\) at 0x70000000 lies outside the file-backed part of every loadable segment"},
        DamageCase{"RelocationsReachingPastTheSegments", SetDynamicEntry(DT_RELASZ, [](const Bytes&) -> std::uint64_t { return 0x7000'0000; }),
                   "the relocations \\(DT_RELA\\) at 0x[0-9a-f]+ lies outside the file-backed part of every loadable segment"},
        DamageCase{"NeededNamePastTheStringTable",
                   SetDynamicEntry(DT_NEEDED, [](const Bytes& bytes) { return DynamicValue(bytes, DT_STRSZ) + 16; }),
                   "a needed library's name \\(DT_NEEDED\\) at [0-9,]+ lies past the end of the [0-9,]+-byte string table"},
        DamageCase{"GnuHashTableWithoutBuckets", ClearGnuHashBuckets,
                   "the GNU hash table \\(DT_GNU_HASH\\) has no buckets"},
        DamageCase{"ProgramHeadersPastTheEnd", Set<std::uint64_t>(offsetof(Elf64_Ehdr, e_phoff), 0xFFFF'FFFF'FFFF'FFF0),
                   "truncated: the program header table ends past byte 18,446,744,073,709,551,615 of a [0-9,]+-byte file"}),
    [](const auto& info) { return info.param.label; });

// The last loadable segment one byte longer than the file: the check counts
// the end itself, so the text gives both sizes exactly.
TEST(ElfCheckTest, ALastSegmentEndingOneBytePastTheFileIsRefusedAndOneEndingWithItIsNot)
{
    Bytes bytes = ReadFile(FixtureFile("LoaderGood"));
    // SegmentOffset returns the last match, so this is the position in the file of the last
    // PT_LOAD program header, not of the segment's content.
    const std::size_t offset = SegmentOffset(bytes, PT_LOAD);
    // A copy taken before any patch: the expected sizes below are computed from its original
    // p_filesz even after the header in the bytes has changed.
    const Elf64_Phdr load = Segment(bytes, PT_LOAD);
    // Runs the check with a claimed file size that may be smaller than the buffer, so no bytes
    // need to be cut. The bytes are captured by reference, so a patch made between two calls is
    // seen by the second. The reader copies without a bounds check and relies on being asked only
    // for ranges inside the buffer.
    const auto defect = [&bytes](std::uint64_t fileSize) {
        return Core::Details::FindElfDefect(fileSize, [&bytes](std::uint64_t from, std::span<std::byte> out) {
            std::memcpy(out.data(), bytes.data() + from, out.size());
            return true;
        });
    };
    // A file that ends with the segment, without the section header table.
    Patch<Elf64_Half>(bytes, offsetof(Elf64_Ehdr, e_shnum), 0);
    // The boundary that must pass: the segment ends exactly at the file's size. Without the
    // section header count set to 0 above, the table behind the segment would be reported as cut
    // off.
    EXPECT_EQ(defect(load.p_offset + load.p_filesz), std::nullopt);

    Patch<Elf64_Xword>(bytes, offset + offsetof(Elf64_Phdr, p_filesz), load.p_filesz + 1);
    // The message numbers segments by their place in the program header table. With the table at
    // byte 64 and the header found at byte 232, the index is (232 - 64) / 56 = 3.
    const std::string index = std::to_string((offset - Header(bytes).e_phoff) / sizeof(Elf64_Phdr));
    const std::uint64_t end = load.p_offset + load.p_filesz;
    // The claimed size is unchanged and only the segment has grown by one. For an end of 12,000
    // the text reads "ends at byte 12,001 of a 12,000-byte file".
    EXPECT_EQ(defect(end), "truncated: segment " + index + " ends at byte " + Grouped(end + 1) + " of a " + Grouped(end) + "-byte file");
}

// The dynamic section placed at the end of the last loadable segment's file
// part: wholly inside it is accepted, one byte past it or with a memory size
// that reaches into the zero-filled tail is refused.
TEST(ElfCheckTest, ADynamicSectionMustEndInsideTheFileBackedPart)
{
    const Bytes original = ReadFile(FixtureFile("LoaderGood"));
    const Elf64_Phdr load = Segment(original, PT_LOAD);
    // The third placement needs memory that belongs to the segment but has no bytes in the file.
    // Without such a tail it would not test what its label says, so the test stops here.
    ASSERT_GT(load.p_memsz, load.p_filesz) << "the fixture module's last loadable segment has no zero-filled tail";
    // A virtual address, one past the last byte that the file supplies to the segment.
    const std::uint64_t fileEnd = load.p_vaddr + load.p_filesz;
    constexpr std::uint64_t kSize = 0x40;
    struct Placement {
        const char* label;
        std::uint64_t address;
        std::uint64_t fileSize;
        std::uint64_t memorySize;
        bool accepted;
    };
    // With fileEnd at 0x4010, the first section covers 0x3fd0 up to 0x4010 and fits. The second
    // starts at 0x3fd1 and ends at 0x4011. The third has the first one's file range, but its
    // memory size of 0x41 also ends at 0x4011.
    for (const Placement& placement : {
             Placement{"ending with the file part", fileEnd - kSize, kSize, kSize, true},
             Placement{"ending one byte past it", fileEnd - kSize + 1, kSize, kSize, false},
             Placement{"its memory reaching into the zero-filled tail", fileEnd - kSize, kSize, kSize + 1, false},
         }) {
        SCOPED_TRACE(placement.label);
        // Each placement starts from the untouched module, so the patches and zeros of one do not
        // carry over to the next.
        Bytes bytes = original;
        const std::size_t offset = SegmentOffset(bytes, PT_DYNAMIC);
        Patch<Elf64_Addr>(bytes, offset + offsetof(Elf64_Phdr, p_vaddr), placement.address);
        Patch<Elf64_Xword>(bytes, offset + offsetof(Elf64_Phdr, p_filesz), placement.fileSize);
        Patch<Elf64_Xword>(bytes, offset + offsetof(Elf64_Phdr, p_memsz), placement.memorySize);
        // What lies there becomes a dynamic section of DT_NULL entries only,
        // so that only its placement decides.
        const std::uint64_t fileOffset = load.p_offset + (placement.address - load.p_vaddr);
        // The file offset is moved along with the address, so both name the same bytes. A segment
        // with p_vaddr 0x4000 and p_offset 0x3000 turns address 0x4fd0 into offset 0x3fd0.
        Patch<Elf64_Off>(bytes, offset + offsetof(Elf64_Phdr, p_offset), fileOffset);
        // DT_NULL is 0, so zeroed bytes read as end markers. The end is clamped to the buffer
        // because the section that ends one byte too far could otherwise be filled past the vector
        // when the segment ends with the file.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(fileOffset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(fileOffset + placement.fileSize, bytes.size())), char{0});
        const std::optional<std::string> defect = Core::Details::FindElfDefect(bytes.size(), [&bytes](std::uint64_t from, std::span<std::byte> out) {
            std::memcpy(out.data(), bytes.data() + from, out.size());
            return true;
        });
        if (placement.accepted) {
            EXPECT_EQ(defect, std::nullopt);
        } else {
            std::ostringstream address;
            address << std::hex << placement.address;
            EXPECT_EQ(defect, "the dynamic section (PT_DYNAMIC) at 0x" + address.str() + " lies outside the file-backed part of every loadable segment");
        }
    }
}

// A FIFO handed to the file check, as one put in place of a module file
// would be: it is refused from what fstat says, without waiting for a writer.
TEST(ElfFileCheckTest, AFifoIsRefusedAtOnce)
{
    const std::filesystem::path fifo = std::filesystem::temp_directory_path() / ("tarvex-elf-fifo-" + std::to_string(::getpid()));
    // Clears a leftover of the same name, on which mkfifo would fail with EEXIST.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // Opening a FIFO for reading normally blocks until a writer appears. O_NONBLOCK makes the open
    // return at once, so the check gets a descriptor and any waiting would be its own.
    const int descriptor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(descriptor, 0) << std::strerror(errno);
    std::optional<std::string> defect;
    {
        // The inner block limits the watchdog to the check alone. The result is declared outside
        // it, so it can be compared after the descriptor and the FIFO are gone.
        const Watchdog watchdog(std::chrono::seconds(20), "the file check of a FIFO");
        defect = Core::Details::FindElfDescriptorDefect(descriptor);
    }
    ::close(descriptor);
    std::filesystem::remove(fifo);
    EXPECT_EQ(defect, "it is not a regular file but a FIFO");
}

// The counterpart to the damaged copies: the same copying and renaming without damage loads, so
// those refusals come from the damage and not from the new name or folder.
TEST_F(LoaderTest, ACompleteCopyOfAModuleUnderAnotherNameLoads)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tarvex-elf-" + std::to_string(::getpid()) + "-" + NewGroupName());
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(FixtureFile("LoaderGood").native(), folder / Core::GetPlatformModuleName(ioPath("LoaderCopy")).native());
    loader.SetPluginDir(ioPath(folder));
    LoadPlugins({"LoaderCopy"});
    EXPECT_EQ(loader.GetPluginState("LoaderCopy"), PluginState::Loaded);
    std::filesystem::remove_all(folder);
}

// A file put in place of a module file after its check: a FIFO, whose open
// blocks, or a cut copy, whose mapping the system's loader touches past the
// file's end. The file loaded is the one checked, and a later load of the
// same path finds that module loaded without opening what lies there now.
struct SwapCase {
    std::string label;
    // Creates the replacement at the given path. It runs in the fixture's constructor, before the
    // load, so that the swap itself is no more than a rename.
    std::function<void(const std::filesystem::path&)> make;
    friend void PrintTo(const SwapCase& swap, std::ostream* out) { *out << swap.label; }
};

class SwappedModuleTest : public LoaderTest, public testing::WithParamInterface<SwapCase> {
protected:
    // The counter gives each case in this process its own folder, and so its own module path. With
    // a shared path, the second case could find the first one's module still loaded and never
    // reach the swap.
    SwappedModuleTest() : m_folder(std::filesystem::temp_directory_path() / ("tarvex-swap-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count)))
    {
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(FixtureFile("LoaderGood").native(), m_folder / Core::GetPlatformModuleName(ioPath("LoaderChecked")).native());
        // Kept in the same folder as the module, so the rename stays within one file system and
        // replaces the file in a single step.
        s_replacement = m_folder / "replacement";
        GetParam().make(s_replacement);
        loader.SetPluginDir(ioPath(m_folder));
        // The hook is a plain function without an object, which is why the replacement's path is
        // held in a static member. It is installed last, once the replacement exists.
        Core::Details::SetFileCheckedHook(&PutReplacementInPlace);
    }

    ~SwappedModuleTest() override
    {
        // The hook is process-wide state, so it is taken out before the folder goes and before
        // another test loads a module.
        Core::Details::SetFileCheckedHook(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    // Renames the replacement onto the checked file, once.
    static void PutReplacementInPlace(const std::string& path)
    {
        // An empty path means that the swap is done. Later calls of the hook then do nothing,
        // where a second rename would throw because its source is gone. The path is cleared only
        // after the rename succeeded, so the test can take it as proof of the swap.
        if (!s_replacement.empty()) {
            std::filesystem::rename(s_replacement, path);
            s_replacement.clear();
        }
    }

    static inline std::filesystem::path s_replacement;

private:
    static inline int s_count = 0;
    std::filesystem::path m_folder;
};

TEST_P(SwappedModuleTest, TheFileLoadedIsTheFileChecked)
{
    const Watchdog watchdog(std::chrono::seconds(20), "loading a module whose file was swapped after its check");
    LoadPlugins({"LoaderChecked"});
    // Guards against an empty success: if the hook had not run, the load below would have met the
    // original file and proved nothing.
    EXPECT_TRUE(s_replacement.empty()) << "the file was not swapped";
    EXPECT_EQ(loader.GetPluginState("LoaderChecked"), PluginState::Loaded);
    // The module registers under the name built into it, not under its file name LoaderChecked.
    // Finding LoaderGood here shows that the code of the checked copy ran.
    EXPECT_THAT(registrator.Registrations(), testing::Contains("FilterResize LoaderGood"));
    // The path now holds the replacement, so opening it again would block on the FIFO or meet the
    // cut copy. The watchdog, which lives until the end of the test, covers this load too.
    LoadPlugins({"LoaderChecked"});
    EXPECT_EQ(loader.GetPluginState("LoaderChecked"), PluginState::Loaded);
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedModuleTest,
                         testing::Values(SwapCase{"Fifo",
                                                  [](const std::filesystem::path& file) {
                                                      // A failed mkfifo has to throw: the fixture would
                                                      // otherwise go on without a replacement, and the
                                                      // error would only show up later in the hook's
                                                      // rename.
                                                      if (::mkfifo(file.c_str(), 0600) != 0) {
                                                          throw std::runtime_error("mkfifo " + file.string());
                                                      }
                                                  }},
                                         SwapCase{"CutCopy",
                                                  [](const std::filesystem::path& file) {
                                                      const Bytes bytes = ReadFile(FixtureFile("LoaderGood"));
                                                      // Writes only the first 3,000 bytes, the same cut as
                                                      // the CutTo3000Bytes damage, but here it arrives
                                                      // after the check has already accepted the whole
                                                      // file.
                                                      std::ofstream(file, std::ios::binary).write(bytes.data(), 3000);
                                                  }}),
                         [](const auto& info) { return info.param.label; });

} // namespace
} // namespace Tarvex::Testing
