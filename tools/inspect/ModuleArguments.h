#pragma once

// The modules named on the command line: base names, or paths of module files,
// whose folder the plugin path gets first. The loader only ever gets base
// names.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tarvex::Inspect {

struct ModuleArguments {
    std::vector<std::string> names;            // base names, in the order given
    std::optional<std::filesystem::path> folder; // the folder of the files named by path
    std::vector<std::string> files;              // the base names of the modules named by path
};

// Takes an argument with a path separator as the path of a module file.
// Raises UsageError for a file that does not exist, a file name that the
// loader would not make from a base name, or files in different folders.
ModuleArguments ResolveModuleArguments(const std::vector<std::string>& arguments);

// Raises UsageError with a hint when name looks like a file name ("libFoo.so",
// "libFoo" when only libFoo.so exists), which the loader would make into
// "liblibFoo.so.so".
void CheckModuleName(const std::string& name, const std::filesystem::path& folder);

} // namespace Tarvex::Inspect
