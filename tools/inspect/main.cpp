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

#include "Core/PluginLoader/Escaped.h"

#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/Proc/Config.h>

#include <glog/logging.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string_view>

using namespace Tarvex;
using namespace Tarvex::Inspect;

namespace {

// What tarvex-inspect inspects, and how.
struct Setup {
    Report header;                  // the plugin folder and the load mode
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

// Applies the options to the inspector's loader and to the two that the
// factories use. Raises UsageError for bad module arguments, and whatever the
// loaders raise for a bad value in the environment.
Setup Configure(const Options& options)
{
    ModuleArguments modules = ResolveModuleArguments(options.modules);
    if (options.pluginDir && modules.folder && std::filesystem::absolute(*options.pluginDir).lexically_normal() != *modules.folder) {
        throw UsageError("--plugin-dir " + *options.pluginDir + " is not the folder of the module files named, " + modules.folder->string());
    }
    std::optional<std::filesystem::path> givenFolder = modules.folder;
    if (!givenFolder && options.pluginDir) {
        givenFolder = *options.pluginDir;
    }
    const std::filesystem::path folder = PluginFolder(givenFolder);
    for (const std::string& group : {kInspectorGroup, Proc::CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP, std::string()}) {
        Core::PluginLoader& loader = Core::PluginLoader::Instance(group);
        if (givenFolder) {
            loader.SetPluginDir(ioPath(folder));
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
    return {.header = {.pluginDir = folder.string(), .loadMode = options.loadMode.value_or(fromEnvironment)}, .names = std::move(modules.names)};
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
    report.modules = InspectModules(jobs, report.pluginDir, options.timeout, [&](const ModuleReport& module) {
        if (text) {
            text->Module(module);
        }
    });
    if (options.create) {
        report.creations = RunCreations(PlanCreations(report.modules), options.timeout);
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
