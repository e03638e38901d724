// CheckBaseName: refuses a module name that could reach outside the plugin
// folder, saying why.
#include <Tarvex/Core/BaseName.h>

#include <boost/algorithm/string/replace.hpp>
#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace Tarvex::Core {
namespace {

// The first test that matches gives the reason; null means the name passes.
const char* Fault(const std::string& name)
{
    if (name.empty()) {
        return "it is empty";
    }
    if (name == "." || name == "..") {
        return "it names a folder";
    }
    if (name.find_first_of("/\\") != std::string::npos) {
        return "it contains a path separator";
    }
    // Read as a C string, "a\0b" would end at "a" and lose the rest.
    if (name.find('\0') != std::string::npos) {
        return "it contains a NUL character";
    }
    return nullptr;
}

} // namespace

void CheckBaseName(const std::string& name)
{
    if (const char* fault = Fault(name)) {
        // what() yields a C string, which a raw NUL would cut short before the reason, so it is
        // spelled out as backslash and zero.
        const std::string shown = boost::algorithm::replace_all_copy(name, std::string(1, '\0'), "\\0");
        boost::throw_exception(std::invalid_argument("Module name \"" + shown + "\" is not a plain base name: " + fault), BOOST_CURRENT_LOCATION);
    }
}

} // namespace Tarvex::Core
