// A host: builds the filter factory, which loads its plugin modules, and asks
// it for a Resize filter. Usage: example-host [IMPL_NAME]; the plugin folder is
// $TARVEX_PLUGIN_DIR, else <prefix>/lib/tarvex/plugins.
#include <Proc/Filters/FilterFactory/FilterFactory.h>

#include <boost/exception/get_error_info.hpp>
#include <glog/logging.h>

#include <iostream>

using namespace Tarvex;
using namespace Tarvex::Proc;

class Camera : public RefCounted<IStreamVideo> {
public:
    VideoFormat GetVideoFormat() const override { return {1280, 720, 25.0}; }
};

int main(int argc, char** argv)
{
    google::InitGoogleLogging(argv[0]);
    FLAGS_logtostderr = true; // the loader logs every module it loads
    const std::string implName = argc > 1 ? argv[1] : ImplNames::DEFAULT;
    const FactoryDataVideoPtr factoryDataVideo; // the factory refers to this object: it must outlive the factory
    const FilterFactoryPtr factory = FilterFactory::Create({}, factoryDataVideo, {});
    try {
        const VideoFormat format = factory->CreateFilterResize(new Camera, implName)->GetVideoFormat();
        std::cout << "Resize " << implName << ": 1280x720 -> " << format.width << 'x' << format.height << '\n';
    } catch (const AlgorithmException& error) {
        std::cerr << *boost::get_error_info<ErrorDescription>(error) << '\n';
        return 1;
    }
}
