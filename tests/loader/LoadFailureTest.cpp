// LoadPlugin on a module that fails: unusable files, entry points that throw,
// names that would leave the plugin folder; each outcome, its log lines and
// its description.
#include "LoadPluginFixture.h"

#include <gmock/gmock.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>
#include <vector>

namespace Tarvex::Testing {
namespace {

using Core::Details::PluginInfo;
using Core::Details::PluginState;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// Takes LoadPlugin through failures at three stages: a name refused outright, a module that cannot
// be opened or lacks its entry point, and an entry point that throws. The stage decides the state
// and where the reason goes: unusable modules leave errorDescription empty and fill failure, with
// INFO lines only, while the other two fill errorDescription and repeat it in an ERROR line. The
// load callback stays uncalled at each stage. A helper asks the system whether a library is still
// in the process, without loading it.
bool IsLoaded(const ioPath& file)
{
#if defined(_WIN32)
    return GetModuleHandleW(file.native().c_str()) != nullptr;
#else
    // RTLD_NOLOAD makes dlopen return null for a library that is not already in the process, so
    // the question does not change the answer.
    void* handle = dlopen(file.native().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        // A successful dlopen adds a reference even with RTLD_NOLOAD; without this the check
        // itself would keep the library loaded.
        dlclose(handle);
    }
    return handle != nullptr;
#endif
}

// Modules that cannot be used: the wrapper's reason goes to the log only.
struct UnusableModule {
    std::string name;
    friend void PrintTo(const UnusableModule& module, std::ostream* out) { *out << module.name; }
};

class UnusableModuleTest : public LoadPluginTest, public testing::WithParamInterface<UnusableModule> {};

TEST_P(UnusableModuleTest, FailsToLoadWithEmptyTextAndNoCallback)
{
    const std::string name = GetParam().name;
    const PluginInfo info = Load(name);
    EXPECT_EQ(info.state, PluginState::LoadFailed);
    EXPECT_EQ(info.errorDescription, "");
    EXPECT_THAT(info.failure, HasSubstr(FixtureFile(name).string()));
    const std::vector<LogLine> lines = log.Lines();
    // An ASSERT, because the lines are indexed below and a missing one would be read out of range.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0].text, StartsWith("ErrorDescription: "));
    // The reason differs between systems and modules, so only its presence after the prefix is
    // checked.
    EXPECT_GT(lines[0].text.size(), std::string("ErrorDescription: ").size());
    // Exactly these pieces: log readers match the line.
    EXPECT_EQ(lines[1].text, name + " loading failed ");
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.severity, google::GLOG_INFO);
    }
    EXPECT_THAT(callbacks, IsEmpty());
    EXPECT_THAT(registrator.Registrations(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableModuleTest, testing::Values(UnusableModule{"LoaderMissing"}, UnusableModule{"LoaderNotLibrary"},
                                                                      UnusableModule{"LoaderNoEntry"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LoadPluginTest, LibraryWithoutEntryPointStaysLoaded)
{
    // The library was opened before the entry point was looked up, so a failed load does not mean
    // that its code has left the process.
    ASSERT_EQ(Load("LoaderNoEntry").state, PluginState::LoadFailed);
    EXPECT_TRUE(IsLoaded(FixtureFile("LoaderNoEntry")));
}

TEST_F(LoadPluginTest, EmptyPluginDirMeansDefaultFolder)
{
    // LoaderGood is not expected in the default folder, so the load fails, and the path in the log
    // shows where it was looked for.
    EXPECT_EQ(Load("LoaderGood", "FilterRegistrator", ioPath()).state, PluginState::LoadFailed);
    const std::string tried = (ioPath(NativeDefaultPluginDir()) / Core::GetPlatformModuleName(ioPath(std::string("LoaderGood")))).string();
    EXPECT_THAT(log.Texts().at(0), HasSubstr(tried));
}

// Entry points that register one creator and then throw.
struct ThrowingModule {
    std::string name;
    std::vector<std::string> diagnostics; // expected pieces of the diagnostic text
    friend void PrintTo(const ThrowingModule& module, std::ostream* out) { *out << module.name; }
};

class ThrowingModuleTest : public LoadPluginTest, public testing::WithParamInterface<ThrowingModule> {};

TEST_P(ThrowingModuleTest, FailsRegistrationWithDiagnosticText)
{
    const ThrowingModule& module = GetParam();
    const PluginInfo info = Load(module.name);
    EXPECT_EQ(info.state, PluginState::RegistrationFailed);
    // Only pieces are compared, as the full text also holds details that vary, such as how a
    // compiler spells type names.
    for (const std::string& piece : module.diagnostics) {
        EXPECT_THAT(info.errorDescription, HasSubstr(piece));
    }
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, module.name + " loading succeed, resources registration started.");
    EXPECT_EQ(lines[0].severity, google::GLOG_INFO);
    // A description with line breaks is logged quoted and escaped on one line, so the raw text
    // would not match.
    EXPECT_EQ(lines[1].text, AsLogged(info.errorDescription));
    EXPECT_EQ(lines[1].severity, google::GLOG_ERROR);
    EXPECT_THAT(lines[1].file, EndsWith("Core/PluginLoader/PluginLoaderImpl.h"));
    // What the entry point registered before it threw is not rolled back: the one creator stays in
    // the registrator.
    EXPECT_THAT(registrator.Registrations(), ElementsAre("FilterFrameRate " + module.name));
    EXPECT_THAT(callbacks, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modules, ThrowingModuleTest,
                         testing::Values(ThrowingModule{"LoaderThrowsStd", {"std::runtime_error", "fixture std failure"}},
                                         ThrowingModule{"LoaderThrowsBoost", {"std::logic_error", "fixture boost failure", "TagFixture", "42", "Throws.cpp"}},
                                         ThrowingModule{"LoaderThrowsInt", {"int"}}),
                         [](const auto& info) { return info.param.name; });

// Names that would leave the plugin folder are refused before the file system
// is asked: no "ErrorDescription: " line, an exception in the loading phase.
class BadNameTest : public LoadPluginTest, public testing::WithParamInterface<std::string> {};

TEST_P(BadNameTest, IsRefusedBeforeAnyFileIsTouched)
{
    const std::string name = GetParam();
    const PluginInfo info = Load(name);
    EXPECT_EQ(info.state, PluginState::LoadFailed);
    EXPECT_THAT(info.errorDescription, HasSubstr("is not a plain base name"));
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // A name with a null byte is logged in quotes with the byte escaped, the others as they are:
    // "a/b" gives "a/b loading" and the empty name gives " loading".
    EXPECT_EQ(lines[0].text, (name.find('\0') == std::string::npos ? name : R"("Loader\x00Good")") + " loading");
    EXPECT_EQ(lines[0].severity, google::GLOG_INFO);
    EXPECT_EQ(lines[1].text, AsLogged(info.errorDescription));
    EXPECT_EQ(lines[1].severity, google::GLOG_ERROR);
    EXPECT_THAT(callbacks, IsEmpty());
}

// The length 11 counts the null byte (6 + 1 + 4); without it the string would end at "Loader".
// There is no name generator, as these values are not valid in test names, so the tests are
// numbered 0 to 6.
INSTANTIATE_TEST_SUITE_P(Names, BadNameTest, testing::Values("../LoaderGood", "a/b", "a\\b", "", ".", "..", std::string("Loader\0Good", 11)));

} // namespace
} // namespace Tarvex::Testing
