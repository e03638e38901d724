// tarvex-inspect: loads plugin modules the way the factories do, each in a
// child process of its own, and reports what became of them.
#include "Child.h"
#include "Creation.h"
#include "Failure.h"
#include "Inspection.h"
#include "Isolation.h"
#include "ModuleArguments.h"
#include "Options.h"
#include "Output.h"

#include <Tarvex/Text/Escaped.h>
#include "Core/PluginLoader/ModuleFolders.h"
#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/Proc/Config.h>

#include <glog/logging.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string_view>

using namespace Tarvex;
using namespace Tarvex::Inspect;

namespace {

// What tarvex-inspect inspects, and how.
struct Setup {
    Report header;                  // the plugin folder, the plugin path and the load mode, the notes on them
    std::vector<std::string> names; // the modules named on the command line, as base names
};

// path absolute, without "." and "..", and without a trailing separator.
std::filesystem::path Normal(const std::filesystem::path& path)
{
    std::filesystem::path normal = std::filesystem::absolute(path).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

// The plugin folder the loaders use, absolute and without "..": the given
// one, else $TARVEX_PLUGIN_DIR, else the default. Raises UsageError for a
// $TARVEX_PLUGIN_DIR that is not a folder.
std::filesystem::path PluginFolder(const std::optional<std::filesystem::path>& given)
{
    if (given) {
        return Normal(*given);
    }
    const char* variable = std::getenv("TARVEX_PLUGIN_DIR");
    if (variable && *variable) {
        if (!std::filesystem::is_directory(variable)) {
            throw UsageError(std::string("TARVEX_PLUGIN_DIR: '") + variable + "' is not a directory");
        }
        return Normal(variable);
    }
    return Normal(Core::GetLibraryPath(Core::SysPaths::ModuleFolder).native());
}

// A module named by its file is an extra module of both factories, unless
// it is in the factory's list, as for a host whose plugin path and
// TARVEX_EXTRA_PLUGINS name it; a listed one is still taken from the plugin
// folder only, which notes says.
void AddExtraModules(const ModuleArguments& modules, const std::filesystem::path& folder, std::vector<std::string>& notes)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> factories = {
        {Proc::CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP, Proc::FilterFactory::GetPluginList()}, {std::string(), Proc::AlgorithmFactory::GetPluginList()}};
    for (const std::string& name : modules.files) {
        for (const auto& [group, listed] : factories) {
            Core::PluginLoader& loader = Core::PluginLoader::Instance(group);
            std::vector<std::string> extra = loader.GetExtraPlugins();
            if (std::ranges::find(listed, name) != listed.end()) {
                if (*modules.folder != folder) {
                    notes.push_back(name + " is in a factory's plugin list, which is loaded from the plugin folder only: the file in " + modules.folder->string() +
                                    " is not the one inspected.");
                }
            } else if (std::ranges::find(extra, name) == extra.end()) {
                extra.push_back(name);
                loader.SetExtraPlugins(extra);
            }
        }
    }
}

// A note for each module of a factory's list that the plugin folder lacks.
void NoteMissingListedModules(const std::filesystem::path& folder, std::vector<std::string>& notes)
{
    for (const auto& [factory, listed] : {std::pair("filter", Proc::FilterFactory::GetPluginList()), std::pair("algorithm", Proc::AlgorithmFactory::GetPluginList())}) {
        for (const std::string& name : listed) {
            if (!std::filesystem::exists(Core::GetModuleFile(ioPath(folder), name).native())) {
                notes.push_back(name + ", in the " + factory + " factory's plugin list, is missing from the plugin folder " + folder.string() + ".");
            }
        }
    }
}

// Applies the options to the inspector's loader and to the two that the
// factories use. Raises UsageError for bad module arguments, and whatever the
// loaders raise for a bad value in the environment.
Setup Configure(const Options& options)
{
    ModuleArguments modules = ResolveModuleArguments(options.modules);
    std::optional<std::filesystem::path> givenFolder;
    if (options.pluginDir) {
        givenFolder = *options.pluginDir;
    }
    const std::filesystem::path folder = PluginFolder(givenFolder);
    for (const std::string& group : {kInspectorGroup, Proc::CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP, std::string()}) {
        Core::PluginLoader& loader = Core::PluginLoader::Instance(group);
        if (givenFolder) {
            loader.SetPluginDir(ioPath(folder));
        }
        if (modules.folder) {
            // Searched first, as the folder of a module one is writing.
            std::vector<ioPath> path = loader.GetPluginPath();
            path.insert(path.begin(), ioPath(*modules.folder));
            loader.SetPluginPath(path);
        }
        if (options.loadMode) {
            loader.SetLoadMode(*options.loadMode);
        }
        if (options.disabled) {
            loader.SetDisabledPlugins(*options.disabled);
        }
    }
    for (const std::string& name : modules.names) {
        CheckModuleName(name, folder);
    }
    // The loaders took a bad $TARVEX_PLUGIN_LOAD_MODE for an error above.
    const char* mode = std::getenv("TARVEX_PLUGIN_LOAD_MODE");
    const auto fromEnvironment = mode && std::string_view(mode) == "async" ? Core::PluginLoader::LoadMode::Asynchronous : Core::PluginLoader::LoadMode::Synchronous;
    Setup setup{.header = {.pluginDir = folder.string(), .loadMode = options.loadMode.value_or(fromEnvironment)}, .names = std::move(modules.names)};
    if (modules.folder) {
        // The plugin folder is not where the file given is: say what it lacks.
        AddExtraModules(modules, folder, setup.header.notes);
        NoteMissingListedModules(folder, setup.header.notes);
    }
    for (const ioPath& entry : Core::Details::UsablePluginPath(Core::PluginLoader::Instance(kInspectorGroup).GetPluginPath())) {
        setup.header.pluginPath.push_back(entry.string());
    }
    return setup;
}

std::vector<std::pair<std::string, std::string>> Rows(const std::vector<Job>& jobs)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Job& job : jobs) {
        if (job.shown) {
            rows.emplace_back(job.module, job.entryPoint);
        }
    }
    return rows;
}

void Run(const Options& options, const Setup& setup, Report& report)
{
    for (const std::string& name : UnloadedNames(setup.names)) {
        report.notes.push_back(name + " is in neither factory's plugin list nor among the extra modules (TARVEX_EXTRA_PLUGINS): no factory loads it" +
                               (options.create ? ", and no default creation uses what it registers." : "."));
    }
    const std::vector<Job> jobs = PlanJobs(setup.names);
    std::optional<TextReport> text;
    if (!options.json) {
        text.emplace(std::cout, report, Rows(jobs), options.verbose);
    }
    report.modules = InspectModules(jobs, report.pluginDir, report.pluginPath, options.timeout, [&](const ModuleReport& module) {
        if (text) {
            text->Module(module);
        }
    });
    std::set<std::string> noted;
    for (const ModuleReport& module : report.modules) {
        const std::filesystem::path file(module.file);
        if (!module.file.empty() && file.parent_path() != std::filesystem::path(report.pluginDir) && noted.insert(module.module).second) {
            report.notes.push_back(module.module + " is looked for through the plugin path: " + module.file + ".");
        }
    }
    std::vector<CreationReport> plan;
    if (options.create) {
        plan = PlanCreations(report.modules);
        const std::vector<CreationReport> named = PlanNamedCreations(options.namedCreations, report.modules);
        plan.insert(plan.end(), named.begin(), named.end());
    }
    // The marks and the creations are a real factory's.
    FactoryRun factory = RunFactory(options.create, plan, options.timeout);
    if (factory.registrations) {
        MarkDefaults(report.modules, factory.registrations->filters, factory.registrations->algorithms);
    } else {
        report.notes.push_back("The defaults (*) are worked out from each module's own load: the real factories over these modules did not list their registrations (" +
                               factory.failure + ").");
    }
    if (options.create) {
        report.creations = std::move(factory.creations);
    }
    if (text) {
        text->Finish(report);
    } else {
        PrintJson(report, std::cout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::function<void(const std::string&)> toParent = TakeChildArgument(arguments);
    Options options;
    try {
        options = ParseOptions(arguments);
    } catch (const UsageError& error) {
        std::cerr << "tarvex-inspect: " << Core::Utils::Escaped(error.what()) << "\nTry 'tarvex-inspect --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "tarvex-inspect " << TARVEX_VERSION << '\n';
        return 0;
    }

#ifndef _WIN32
    // While TZ is unset glibc re-reads the zone file for every log line, from
    // every loading thread; naming the default zone keeps it and avoids that.
    ::setenv("TZ", ":/etc/localtime", 0);
#endif
    google::InitGoogleLogging(argv[0]);
    // The report says what the loader's lines say; errors still reach stderr.
    FLAGS_logtostderr = true;
    FLAGS_minloglevel = google::GLOG_ERROR;

    Setup setup;
    try {
        setup = Configure(options);
    } catch (...) {
        std::cerr << "tarvex-inspect: " << Core::Utils::Escaped(DescribeCurrentException().description) << '\n';
        return 2;
    }
    if (toParent) {
        return RunTaskFromParent(toParent);
    }
    Report report = setup.header;
    try {
        Run(options, setup, report);
    } catch (...) {
        std::cerr << "tarvex-inspect: " << Core::Utils::Escaped(DescribeCurrentException().description) << '\n';
        return 1;
    }
    return report.Failed() ? 1 : 0;
}
