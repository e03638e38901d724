// Damaged copies of a real fixture module, made at test time: the loader
// refuses each before the system's loader sees it, and says what is wrong.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace Tarvex::Testing {
namespace {

using Core::Details::PluginState;
using testing::ContainsRegex;
using testing::HasSubstr;

using Bytes = std::vector<char>;

Bytes ReadFile(const ioPath& file)
{
    std::ifstream in(file.native(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class T>
void Patch(Bytes& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

struct DamageCase {
    std::string label;
    std::function<void(Bytes&)> damage;
    std::string expected; // regular expression
    friend void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.label; }
};

// A folder of its own with one module, LoaderDamaged: a copy of LoaderGood
// after the case's damage.
class DamagedModuleTest : public LoaderTest, public testing::WithParamInterface<DamageCase> {
protected:
    DamagedModuleTest()
        : m_folder(std::filesystem::temp_directory_path() / ("tarvex-elf-" + std::to_string(::getpid()) + "-" + NewGroupName()))
    {
        std::filesystem::create_directories(m_folder);
        Bytes bytes = ReadFile(FixtureFile("LoaderGood"));
        GetParam().damage(bytes);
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
    EXPECT_THAT(log.Texts(), testing::Contains(testing::StartsWith("ErrorDescription: ")));
}

const auto Truncate = [](std::size_t size) { return [size](Bytes& bytes) { bytes.resize(size); }; };
template <class T>
auto Set(std::size_t offset, T value)
{
    return [offset, value](Bytes& bytes) { Patch(bytes, offset, value); };
}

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
        DamageCase{"ProgramHeadersPastTheEnd", Set<std::uint64_t>(offsetof(Elf64_Ehdr, e_phoff), 0xFFFF'FFFF'FFFF'FFF0),
                   "truncated: the program header table ends past byte 18,446,744,073,709,551,615 of a [0-9,]+-byte file"}),
    [](const auto& info) { return info.param.label; });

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

} // namespace
} // namespace Tarvex::Testing
