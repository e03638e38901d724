#pragma once

// Where the modules of a batch are loaded from: the plugin folder, and for
// the extra modules first the folders of the plugin path, of which a batch
// uses only those it can (UsablePluginPath).

#include <Tarvex/Text/Escaped.h>

#include <Tarvex/Core/PluginLoader.h>

#include <glog/logging.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace Tarvex::Core::Details {

// The folders of a batch: its fixed list is loaded from pluginDir; its extra
// modules, from firstExtra on, from the first folder of pluginPath that holds
// them, else from pluginDir too.
struct ModuleFolders {
    ioPath pluginDir;
    std::vector<ioPath> pluginPath;
    std::size_t firstExtra = std::numeric_limits<std::size_t>::max();

    // The folder of the module name at position in the batch. Never throws:
    // for a name that is no base name it is pluginDir, and the load then
    // fails on the name.
    ioPath FolderOf(std::size_t position, const std::string& name) const noexcept
    {
        if (position < firstExtra || pluginPath.empty()) {
            return pluginDir;
        }
        try {
            return FindModuleFolder(pluginPath, pluginDir, name);
        } catch (...) {
            return pluginDir;
        }
    }
};

// The entries of path that are absolute paths of existing folders. Each
// other one is refused with a WARNING line naming it; an empty one, which
// would otherwise mean the working directory, included.
inline std::vector<ioPath> UsablePluginPath(const std::vector<ioPath>& path)
{
    std::vector<ioPath> usable;
    for (const ioPath& folder : path) {
        std::error_code error;
        const char* refusal = nullptr;
        if (folder.empty()) {
            refusal = "is empty";
        } else if (!folder.native().is_absolute()) {
            refusal = "is not an absolute path";
        } else if (!std::filesystem::is_directory(folder.native(), error)) {
            refusal = "is not an existing folder";
        }
        if (refusal) {
            LOG(WARNING) << "Plugin path entry \"" << Utils::Escaped(folder.string()) << "\" " << refusal << ", not searched";
        } else {
            usable.push_back(folder);
        }
    }
    return usable;
}

} // namespace Tarvex::Core::Details
