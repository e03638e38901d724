// tarvex-inspect: loads plugin modules the way the factories do, each in a
// child process of its own, and reports what became of them.
#include "Creation.h"
#include "Failure.h"
#include "Inspection.h"
#include "Options.h"
#include "Output.h"

#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/Proc/Config.h>

#include <glog/logging.h>

#include <cstdlib>
#include <iostream>

using namespace Tarvex;
using namespace Tarvex::Inspect;

namespace {

std::string FromEnvironment(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    return value && *value ? value : fallback;
}

// Applies the options to the inspector's loader and to the two that the
// factories use, and returns the report's header: what the loaders will use.
// Raises when the environment holds a bad value.
Report Configure(const Options& options)
{
    for (const std::string& group : {INSPECTOR_GROUP, Proc::CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP, std::string()}) {
        Core::PluginLoader& loader = Core::PluginLoader::Instance(group);
        if (options.pluginDir) {
            loader.SetPluginDir(ioPath(*options.pluginDir));
        }
        if (options.loadMode) {
            loader.SetLoadMode(*options.loadMode == "sync" ? Core::PluginLoader::LoadMode::Synchronous : Core::PluginLoader::LoadMode::Asynchronous);
        }
        if (options.disabled) {
            loader.SetDisabledPlugins(*options.disabled);
        }
    }
    Report report;
    report.pluginDir = options.pluginDir.value_or(FromEnvironment("TARVEX_PLUGIN_DIR", Core::GetLibraryPath(Core::SysPaths::ModuleFolder).string()));
    report.loadMode = options.loadMode.value_or(FromEnvironment("TARVEX_PLUGIN_LOAD_MODE", "sync"));
    return report;
}

void Run(const Options& options, Report& report)
{
    const std::vector<Job> jobs = PlanJobs(options.modules);
    report.modules = InspectModules(jobs);
    if (!options.create) {
        return;
    }
    for (const Job& job : jobs) {
        if (!InFactoryList(job)) {
            report.notes.push_back(job.module + " is not in the factories' plugin lists: FilterFactory::Create does not load it, so --create "
                                                "does not create what it registers.");
        }
    }
    report.creations = RunCreations(PlanCreations(report.modules));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "tarvex-inspect: " << error.what() << "\nTry 'tarvex-inspect --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << USAGE;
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

    Report report;
    try {
        report = Configure(options);
    } catch (...) {
        std::cerr << "tarvex-inspect: " << DescribeCurrentException().description << '\n';
        return 2;
    }
    try {
        Run(options, report);
    } catch (...) {
        std::cerr << "tarvex-inspect: " << DescribeCurrentException().description << '\n';
        return 1;
    }
    if (options.json) {
        PrintJson(report, std::cout);
    } else {
        PrintText(report, std::cout);
    }
    return report.Failed() ? 1 : 0;
}
