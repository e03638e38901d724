// A host: builds the filter factory, which loads its plugin modules, and asks
// it for a Resize filter and for an audio-volume filter, by the settings class
// and through CreateFilterAudioVolume. Usage: example-host [IMPL_NAME]; the
// plugin folder is $TARVEX_PLUGIN_DIR, else <prefix>/lib/tarvex/plugins.
#include <Proc/Filters/FilterFactory/FilterFactory.h>
#include <Tarvex/Core/PluginLoader.h>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <glog/logging.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace Tarvex;
using namespace Tarvex::Proc;

class Camera : public RefCounted<IStreamVideo> {
public:
    VideoFormat GetVideoFormat() const override { return {1280, 720, 25.0}; }
};

class Microphone : public RefCounted<IStreamAudioEx> {
public:
    AudioFormat GetAudioFormat() const override { return {48000, 2}; }
};

// In the asynchronous load mode the modules register after Create has
// returned: wait for them, 10 seconds at most (in the synchronous mode there
// is nothing to wait for). A module still loading then is reported and left
// running: its filters are missing until it has registered.
void WaitForFilterPlugins()
{
    Core::PluginLoader& loader = Core::PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP);
    for (const std::string& module : loader.WaitForPendingLoads(std::chrono::seconds(10))) {
        std::cerr << loader.GetErrorDescription(module) << '\n';
    }
}

int main(int argc, char** argv)
{
    google::InitGoogleLogging(argv[0]);
    FLAGS_logtostderr = true; // the loader logs every module it loads
    const std::string implName = argc > 1 ? argv[1] : ImplNames::DEFAULT;
    const FactoryDataVideoPtr factoryDataVideo; // the factory refers to this object: it must outlive the factory
    try {
        const FilterFactoryPtr factory = FilterFactory::Create({}, factoryDataVideo, {});
        WaitForFilterPlugins();
        const VideoFormat format = factory->CreateFilterResize(new Camera, implName)->GetVideoFormat();
        std::cout << "Resize " << implName << ": 1280x720 -> " << format.width << 'x' << format.height << '\n';

        // By settings: the settings' class id selects the creators, implName one of them.
        const StreamAudioPtr microphone = new Microphone;
        SettingsFilterAudioVolume settings;
        settings.gain = 0.5;
        const StreamAudioPtr quieter = factory->CreateFilterAudioEx(microphone, settings, implName);
        const auto* volume = dynamic_cast<const IFilterAudioVolume*>(quieter.get());
        std::cout << "AudioEx " << SettingsFilterAudioVolume::CLASS_ID << ' ' << implName << ": gain " << (volume ? volume->GetGain() : 0.0)
                  << ", " << quieter->GetAudioFormat().sampleRate << " Hz\n";
        // The short form, with default settings (gain 1).
        std::cout << "AudioVolume " << implName << ": gain " << factory->CreateFilterAudioVolume(microphone, implName)->GetGain() << '\n';
    } catch (const ProcException& error) {
        // An AlgorithmException: no implementation of that name (or nothing for
        // that class id) has registered. Its texts are error infos; what() says
        // only "std::exception".
        std::cerr << "error: " << *boost::get_error_info<ErrorDescription>(error) << '\n';
        const boost::source_location& where = boost::get_throw_location(error);
        std::cerr << "raised in " << where.function_name() << " at " << where.file_name() << ':' << where.line() << '\n';
        if (const std::string* stack = boost::get_error_info<ErrorCallStack>(error)) {
            std::cerr << "call stack:\n" << *stack;
        }
        if (std::getenv("EXAMPLE_HOST_DIAGNOSTICS")) {
            std::cerr << boost::diagnostic_information(error); // all of the above in one text, for a log
        }
        return 1;
    } catch (const std::exception& error) {
        // Create: a bad TARVEX_* variable (std::invalid_argument), no memory.
        std::cerr << error.what() << '\n';
        return 1;
    }
}
