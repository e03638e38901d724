// File and line of call-stack frames against addr2line's answer for the same
// addresses, in a frame of each of the platform library, the factory and a
// fixture plugin.
#include "support/Host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace Tarvex::Testing {
namespace {

// addr2line's "file:line" for an offset of the module file.
std::string AddrToLine(const std::string& file, std::uintptr_t offset)
{
    std::ostringstream command;
    command << "addr2line -e '" << file << "' 0x" << std::hex << offset;
    const std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.str().c_str(), "r"), pclose);
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof(buffer), pipe.get()) != nullptr) {
        output += buffer;
    }
    return output.substr(0, output.find_first_of(" \n"));
}

TEST(SourceLineTest, FramesOfThePlatformTheFactoryAndAPluginCarryAddrToLinesFileAndLine)
{
    UsePluginFolder(TARVEX_TEST_CAPTURING_PLUGIN_DIR, PluginLoader::LoadMode::Synchronous);
    const FilterFactoryPtr factory = FilterFactory::Create({}, {}, {});
    const std::string plugin = std::string(TARVEX_TEST_CAPTURING_PLUGIN_DIR) + "/libFiltersBase.so";
    void* module = dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto captured = reinterpret_cast<const char* (*)()>(dlsym(module, "CapturedAtOpening"));
    ASSERT_NE(captured, nullptr);
    const std::string stack = captured();
    dlclose(module);

    const std::string files[] = {plugin, TARVEX_TEST_PLATFORM_LIBRARY, TARVEX_TEST_FACTORY_LIBRARY};
    for (const std::string& file : files) {
        // The innermost frame of the module: "#N function at file:line (name+0xoffset)".
        const std::string module = " (" + file.substr(file.rfind('/') + 1) + "+0x";
        const std::size_t place = stack.find(module);
        ASSERT_NE(place, std::string::npos) << module << " in\n" << stack;
        const std::string line = stack.substr(stack.rfind('\n', place) + 1, stack.find('\n', place) - stack.rfind('\n', place) - 1);
        const std::size_t at = line.rfind(" at ");
        ASSERT_NE(at, std::string::npos) << line;
        const std::string source = line.substr(at + 4, line.find(module) - at - 4);
        const std::uintptr_t offset = std::stoull(line.substr(line.find(module) + module.size()), nullptr, 16);
        // The offset is that of the return address; the call lies just before
        // it. addr2line puts the compiler's working folder before a file name
        // that is relative to the source tree.
        EXPECT_THAT(AddrToLine(file, offset - 1), testing::EndsWith(source)) << line;
    }
}

} // namespace
} // namespace Tarvex::Testing
