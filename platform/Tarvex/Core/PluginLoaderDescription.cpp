// PluginLoader::GetErrorDescription: why a load failed, in words a host
// developer can act on.
#include <Tarvex/Core/DyLib.h>
#include <Tarvex/Core/PluginLoader.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <system_error>

namespace Tarvex::Core {

namespace {

// Appended rather than concatenated: GCC 12 reports a false -Wrestrict on
// `"literal" + std::string` at -O3.
std::string Quoted(const ioPath& file)
{
    return std::string(1, '"').append(file.string()).append(1, '"');
}

// Looks at the file again to tell a missing file from one that is no library
// and from a library without the entry point. A library that opened during the
// load stayed loaded, so opening it again runs none of its code. pluginPath
// holds the folders searched before the file's, if any.
std::string DescribeLoadFailure(const ioPath& file, const std::string& entryPoint, const std::vector<ioPath>& pluginPath)
{
    const std::string shown = Quoted(file);
    std::error_code error;
    if (!std::filesystem::exists(file.native(), error)) {
        std::string missing = "the file " + shown + " is missing";
        for (std::size_t index = 0; index < pluginPath.size(); ++index) {
            missing.append(index == 0 ? ", nor is it in the plugin path: " : ", ").append(Quoted(pluginPath[index]));
        }
        return missing;
    }
    DyLib library;
    if (!library.Open(file)) {
        return "the file " + shown + " is not a loadable library: " + library.GetErrorDescription();
    }
    if (!library.GetProc(entryPoint)) {
        return "the library " + shown + " lacks the entry point \"" + entryPoint + "\"";
    }
    return "the library " + shown + " did not load then but loads now";
}

} // namespace

using Details::PluginInfo;
using Details::PluginState;

std::string PluginLoader::GetErrorDescription(const std::string& name) const
{
    const std::string plugin = "Plugin \"" + name + "\" ";
    Attempt attempt;
    PluginInfo info;
    bool recorded = false;
    bool pending = false;
    bool collecting = false;
    {
        const std::lock_guard lock(loaderMutex);
        const auto found = m_attempts.find(name);
        if (found == m_attempts.end()) {
            const bool disabled = std::find(m_disabledPlugins.begin(), m_disabledPlugins.end(), name) != m_disabledPlugins.end();
            return plugin + (disabled ? "is disabled (SetDisabledPlugins or TARVEX_DISABLED_PLUGINS) and was never loaded" : "was never loaded by this loader");
        }
        attempt = found->second;
        if (const auto entry = loadedPlugins.find(name); entry != loadedPlugins.end()) {
            recorded = true;
            info = entry->second;
        }
        pending = pendingLoads.contains(name);
        collecting = m_collecting.contains(name);
    }

    // The file found again as the load found it, an extra module's in the
    // first folder of the plugin path that holds it; asked for only where the
    // name was a base name.
    const auto fileOf = [&attempt, &name] { return GetModuleFile(FindModuleFolder(attempt.pluginPath, attempt.pluginDir, name), name); };
    switch (info.state) {
    case PluginState::Pending:
        if (recorded && pending) {
            return plugin + "is still loading (Pending); GetPluginState waits for its outcome";
        }
        if (recorded && collecting) {
            return plugin + "is still loading (Pending); a GetPluginState call is waiting for its outcome";
        }
        return plugin + "has no recorded outcome: an exception, such as one thrown by the load callback, ended its batch before this load finished";
    case PluginState::Loaded:
        return plugin + "is loaded (Loaded) from " + Quoted(fileOf());
    case PluginState::LoadFailed:
        if (!info.errorDescription.empty()) {
            return plugin + "failed to load (LoadFailed) with an exception: " + info.errorDescription;
        }
        return plugin + "failed to load (LoadFailed): " + DescribeLoadFailure(fileOf(), attempt.entryPoint, attempt.pluginPath);
    case PluginState::RegistrationFailed:
        return plugin + "failed to register (RegistrationFailed): the entry point \"" + attempt.entryPoint + "\" of " +
               Quoted(fileOf()) + " threw: " + info.errorDescription;
    }
    return plugin + "has an unknown state " + std::to_string(static_cast<int>(info.state));
}

} // namespace Tarvex::Core
