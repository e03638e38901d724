// The modules named on the command line, from base names or file paths.
#include "ModuleArguments.h"

#include "Options.h"

#include <Tarvex/Core/PluginLoader.h>

namespace Tarvex::Inspect {

namespace {

// What the platform puts around a base name: "lib" and ".so" on Linux.
struct Affixes {
    std::string prefix;
    std::string suffix;
};

// Worked out on the first call and kept for the life of the program, so callers may hold the
// reference.
const Affixes& ModuleAffixes()
{
    static const Affixes affixes = [] {
        const std::string marker = "Name";
        // The affixes are read off a probe name, which must come back unchanged inside the file
        // name. On Linux "libName.so" has the marker at 3, so the prefix is "lib" and the suffix
        // starts at 3 + 4 = 7: ".so".
        const std::string file = Core::GetPlatformModuleName(ioPath(marker)).string();
        const std::size_t at = file.find(marker);
        return Affixes{file.substr(0, at), file.substr(at + marker.size())};
    }();
    return affixes;
}

std::string ModuleFileName(const std::string& name)
{
    return Core::GetPlatformModuleName(ioPath(name)).string();
}

// "libFoo.so" -> "Foo"; the name unchanged when it has neither affix.
std::string WithoutAffixes(std::string name)
{
    const Affixes& affixes = ModuleAffixes();
    // Each affix goes by itself and at most once: "libFoo" and "Foo.so" both become "Foo". A
    // caller that needs both to have been there must check that, as BaseNameOf does.
    if (!affixes.suffix.empty() && name.ends_with(affixes.suffix)) {
        name.resize(name.size() - affixes.suffix.size());
    }
    if (!affixes.prefix.empty() && name.starts_with(affixes.prefix)) {
        name.erase(0, affixes.prefix.size());
    }
    return name;
}

// A bare "libFoo.so" is no path and counts as a name; "./libFoo.so" is one. A backslash separates
// only on Windows, since elsewhere it may be part of a name.
bool IsPath(const std::string& argument)
{
    return argument.find('/') != std::string::npos
#ifdef _WIN32
           || argument.find('\\') != std::string::npos
#endif
        ;
}

// The base name of the module file at path.
std::string BaseNameOf(const std::string& argument, const std::filesystem::path& path)
{
    const std::string file = path.filename().string();
    const std::string name = WithoutAffixes(file);
    // Building the file name again proves that both affixes were there: "Foo.so" gives "Foo",
    // whose file is "libFoo.so", so it is refused. "lib.so" leaves an empty name, and "Foo.txt"
    // has nothing to strip.
    if (name.empty() || name == file || ModuleFileName(name) != file) {
        throw UsageError("'" + argument + "': the loader only loads module files named " + ModuleFileName("NAME") + ", and this one is not");
    }
    return name;
}

} // namespace

ModuleArguments ResolveModuleArguments(const std::vector<std::string>& arguments)
{
    ModuleArguments resolved;
    for (const std::string& argument : arguments) {
        if (!IsPath(argument)) {
            resolved.names.push_back(argument);
            continue;
        }
        // Made absolute and normalised so that "./a/libX.so" and "a/../a/libY.so" count as one
        // folder below. This works on the text alone: a symbolic link to the same folder counts as
        // another one.
        const std::filesystem::path path = std::filesystem::absolute(argument).lexically_normal();
        const std::filesystem::file_status status = std::filesystem::status(path);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            throw UsageError("'" + argument + "' is not a regular file: the loader refuses it");
        }
        if (!std::filesystem::is_regular_file(status)) {
            throw UsageError("'" + argument + "': no such module file");
        }
        // The result has room for one folder only: the first path sets it and each later one must
        // match.
        if (resolved.folder && *resolved.folder != path.parent_path()) {
            throw UsageError("'" + argument + "' is not in " + resolved.folder->string() + ": the module files of one run share one folder");
        }
        resolved.folder = path.parent_path();
        resolved.names.push_back(BaseNameOf(argument, path));
        resolved.files.push_back(resolved.names.back());
    }
    return resolved;
}

void CheckModuleName(const std::string& name, const std::filesystem::path& folder)
{
    const Affixes& affixes = ModuleAffixes();
    const std::string stripped = WithoutAffixes(name);
    // A file that exists under the name as given wins: a module whose base name really is "libFoo"
    // passes.
    if (stripped == name || stripped.empty() || std::filesystem::exists(folder / ModuleFileName(name))) {
        return;
    }
    // A name with the prefix alone may be a module's own; hint only when the
    // shorter name is there.
    const bool hasSuffix = !affixes.suffix.empty() && name.ends_with(affixes.suffix);
    // "libFoo.so" raises whether or not that file exists. "library" strips to "rary" and raises
    // only when rary's file, library.so, is in the folder.
    if (!hasSuffix && !std::filesystem::exists(folder / ModuleFileName(stripped))) {
        return;
    }
    throw UsageError("'" + name + "' is a file name, from which the loader would look for " + ModuleFileName(name) + ": name the module " +
                     stripped + ", or give the path of the file (such as ./" + name + ")");
}

} // namespace Tarvex::Inspect
