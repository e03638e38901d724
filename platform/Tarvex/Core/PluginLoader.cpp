// PluginLoader: the loader instances, their configuration from the
// environment and the host, and the preparation of a batch (its loading is
// the templates' of PluginLoaderImpl.h). The collection of pending loads is in
// PluginLoaderCollection.cpp.
#include <Tarvex/Core/BaseName.h>
#include <Tarvex/Core/PluginLoader.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Tarvex::Core {
namespace {

using Details::PluginInfo;
using Details::PluginState;

std::optional<std::string> ReadVariable(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value) {
        return std::nullopt;
    }
    return std::string(value);
}

[[noreturn]] void RaiseBadValue(const char* variable, const std::string& value, const std::string& reason)
{
    boost::throw_exception(std::invalid_argument(std::string("Environment variable ") + variable + "=\"" + value + "\" is not valid: " + reason),
                           BOOST_CURRENT_LOCATION);
}

std::int32_t ParseLoadMode(const std::string& value)
{
    if (value == "sync") {
        return static_cast<std::int32_t>(PluginLoader::LoadMode::Synchronous);
    }
    if (value == "async") {
        return static_cast<std::int32_t>(PluginLoader::LoadMode::Asynchronous);
    }
    RaiseBadValue("TARVEX_PLUGIN_LOAD_MODE", value, "expected sync or async");
}

std::vector<std::string> ParseModuleNames(const char* variable, const std::string& value)
{
    std::vector<std::string> names;
    boost::algorithm::split(names, value, boost::algorithm::is_any_of(","));
    for (std::string& name : names) {
        boost::algorithm::trim(name);
        try {
            CheckBaseName(name);
        } catch (const std::invalid_argument& error) {
            RaiseBadValue(variable, value, std::string("expected comma-separated module base names; ") + error.what());
        }
    }
    return names;
}

// The folders of TARVEX_PLUGIN_PATH, empty entries kept, so that each batch
// refuses them by name.
std::vector<ioPath> ParsePluginPath(const std::string& value)
{
    std::vector<std::string> entries;
    boost::algorithm::split(entries, value, [](char c) { return c == PluginLoader::kPluginPathSeparator; });
    std::vector<ioPath> folders;
    for (const std::string& entry : entries) {
        folders.emplace_back(entry);
    }
    return folders;
}

} // namespace

PluginLoader& PluginLoader::Instance(const std::string& group)
{
    // The loaders are never destroyed: destroying one would wait for its
    // running loads, and an entry point that never returns would keep the
    // process from exiting. At exit, after the exit wait (ExitWait.h) and
    // before the statics built so far are destroyed, the loads that have
    // finished are released and the running ones left running.
    struct Loaders {
        std::mutex mutex;
        std::map<std::string, std::unique_ptr<PluginLoader>> byGroup;
    };
    static Loaders& loaders = *new Loaders;
    [[maybe_unused]] static const int atExit = std::atexit([] {
        std::vector<PluginLoader*> all;
        {
            // Not held while waiting: a running load may ask for a loader.
            const std::lock_guard lock(loaders.mutex);
            for (const auto& [name, loader] : loaders.byGroup) {
                all.push_back(loader.get());
            }
        }
        for (PluginLoader* loader : all) {
            loader->ReleaseLoadsAtExit();
        }
    });

    const std::lock_guard lock(loaders.mutex);
    auto found = loaders.byGroup.find(group);
    if (found == loaders.byGroup.end()) {
        // A configuration that throws leaves no entry behind.
        found = loaders.byGroup.emplace(group, std::unique_ptr<PluginLoader>(new PluginLoader())).first;
    }
    return *found->second;
}

PluginLoader::PluginLoader()
{
    if (const auto dir = ReadVariable("TARVEX_PLUGIN_DIR")) {
        // Read once, so a host that changes its working directory later keeps
        // loading from the same folder.
        pluginDir = ioPath(std::filesystem::absolute(*dir));
    }
    if (const auto mode = ReadVariable("TARVEX_PLUGIN_LOAD_MODE")) {
        loadMode = ParseLoadMode(*mode);
    }
    if (const auto disabled = ReadVariable("TARVEX_DISABLED_PLUGINS")) {
        m_disabledPlugins = ParseModuleNames("TARVEX_DISABLED_PLUGINS", *disabled);
    }
    if (const auto extra = ReadVariable("TARVEX_EXTRA_PLUGINS")) {
        m_extraPlugins = ParseModuleNames("TARVEX_EXTRA_PLUGINS", *extra);
    }
    if (const auto path = ReadVariable("TARVEX_PLUGIN_PATH")) {
        m_pluginPath = ParsePluginPath(*path);
    }
}

void PluginLoader::SetPluginDir(const ioPath& dir)
{
    const std::lock_guard lock(loaderMutex);
    pluginDir = dir;
}

void PluginLoader::SetLoadMode(LoadMode mode)
{
    const std::lock_guard lock(loaderMutex);
    loadMode = static_cast<std::int32_t>(mode);
}

void PluginLoader::SetLoadCallback(LoadCallback callback)
{
    const std::lock_guard lock(loaderMutex);
    loadCallback = std::move(callback);
}

void PluginLoader::SetDisabledPlugins(std::vector<std::string> names)
{
    const std::lock_guard lock(loaderMutex);
    m_disabledPlugins = std::move(names);
}

void PluginLoader::SetExtraPlugins(std::vector<std::string> names)
{
    const std::lock_guard lock(loaderMutex);
    m_extraPlugins = std::move(names);
}

std::vector<std::string> PluginLoader::GetExtraPlugins() const
{
    const std::lock_guard lock(loaderMutex);
    return m_extraPlugins;
}

void PluginLoader::SetPluginPath(std::vector<ioPath> folders)
{
    const std::lock_guard lock(loaderMutex);
    m_pluginPath = std::move(folders);
}

std::vector<ioPath> PluginLoader::GetPluginPath() const
{
    const std::lock_guard lock(loaderMutex);
    return m_pluginPath;
}

std::vector<std::string> PluginLoader::ExcludeDisabled(const std::vector<std::string>& plugins) const
{
    const std::lock_guard lock(loaderMutex);
    std::vector<std::string> enabled;
    std::copy_if(plugins.begin(), plugins.end(), std::back_inserter(enabled), [this](const std::string& name) {
        return std::find(m_disabledPlugins.begin(), m_disabledPlugins.end(), name) == m_disabledPlugins.end();
    });
    return enabled;
}

PluginLoader::Batch PluginLoader::PrepareBatch(const std::vector<std::string>& plugins, bool withExtra, const std::string& entryPoint,
                                               const ScreenExtra& screen)
{
    Batch batch;
    batch.plugins = ExcludeDisabled(plugins);
    if (withExtra) {
        batch.extra = ExcludeDisabled(GetExtraPlugins());
    }
    {
        const std::lock_guard lock(loaderMutex);
        batch.pluginDir = pluginDir;
        // The plugin path is the extra modules' only.
        if (!batch.extra.empty()) {
            batch.pluginPath = m_pluginPath;
        }
        batch.mode = static_cast<LoadMode>(loadMode);
        batch.callback = loadCallback;
    }
    batch.firstExtra = batch.plugins.size();
    if (!batch.extra.empty()) {
        screen(batch);
    }
    const auto listed = std::make_shared<const Attempt>(Attempt{batch.pluginDir, entryPoint, {}});
    const auto extra = batch.pluginPath.empty() ? listed : std::make_shared<const Attempt>(Attempt{batch.pluginDir, entryPoint, batch.pluginPath});
    const std::lock_guard lock(loaderMutex);
    m_attempts.reserve(m_attempts.size() + batch.plugins.size());
    for (std::size_t position = 0; position < batch.plugins.size(); ++position) {
        m_attempts[batch.plugins[position]] = position < batch.firstExtra ? listed : extra;
    }
    return batch;
}

} // namespace Tarvex::Core
