// A host that loads modules of its choosing into a registrator of its own
// through the loader's templates, without a filter factory. Usage:
// own-registrator MODULE...; prints each module's state, then what the
// modules registered, sorted, one a line. The folder and the load mode are
// $TARVEX_PLUGIN_DIR and $TARVEX_PLUGIN_LOAD_MODE.
#include <Core/PluginLoader/PluginLoaderImpl.h>
#include <Tarvex/Proc/IFilterFactory.h>

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

using namespace Tarvex;
using namespace Tarvex::Proc;

// Records every registration as "<operation> <name>"; modules of one
// asynchronous batch register from several threads at once.
class Recorder : public IFilterFactoryRegistrator {
public:
#define TARVEX_FILTER_KIND(Kind, Display)                                                                                                                    \
    void RegisterFilter##Kind(const std::string& implName, Filter##Kind##Creator) override { Record("Filter" #Kind, implName); }
#include <Tarvex/Proc/FilterKinds.def>

    void RegisterFilterAudioEx(const std::string& classId, const std::string& implName, FilterAudioExCreator) override
    {
        Record("FilterAudioEx", classId + "/" + implName);
    }
    void RegisterFilterVideoEx(const std::string& classId, const std::string& implName, FilterVideoExCreator) override
    {
        Record("FilterVideoEx", classId + "/" + implName);
    }
    void RegisterFilterSubtitleEx(const std::string& classId, const std::string& implName, FilterSubtitleExCreator) override
    {
        Record("FilterSubtitleEx", classId + "/" + implName);
    }
    void RegisterFilterRawEx(const std::string& classId, const std::string& implName, FilterRawExCreator) override
    {
        Record("FilterRawEx", classId + "/" + implName);
    }

    std::vector<std::string> Sorted() const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<std::string> lines = m_lines;
        std::sort(lines.begin(), lines.end());
        return lines;
    }

private:
    void Record(const std::string& operation, const std::string& name)
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(operation + " " + name);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

int main(int argc, char** argv)
{
    google::InitGoogleLogging(argv[0]);
    FLAGS_logtostderr = true;
    const std::vector<std::string> modules(argv + 1, argv + argc);
    // Never destroyed: a load still running after the wait may still register.
    Recorder& recorder = *new Recorder;
    try {
        Core::PluginLoader& loader = Core::PluginLoader::Instance("own-registrator");
        loader.LoadPlugins<IFilterFactoryRegistrator>(modules, "FilterRegistrator", &recorder);
        if (!loader.WaitForPendingLoads(std::chrono::seconds(60)).empty()) {
            std::cerr << "loads still pending\n";
            return 1;
        }
        for (const std::string& module : modules) {
            std::cout << module << ": " << (loader.GetPluginState(module) == Core::Details::PluginState::Loaded ? "Loaded" : loader.GetErrorDescription(module))
                      << '\n';
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    for (const std::string& line : recorder.Sorted()) {
        std::cout << line << '\n';
    }
}
