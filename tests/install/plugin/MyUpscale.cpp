// A plugin module: a Resize implementation, "upscale", that doubles the picture size.
#include <Tarvex/Plugin.h>

#include <utility>

using namespace Tarvex::Proc;

namespace {

class Upscale : public Tarvex::RefCounted<IFilterResize> {
public:
    explicit Upscale(StreamVideoPtr input) : m_input(std::move(input)) {}

    VideoFormat GetVideoFormat() const override
    {
        const VideoFormat in = m_input ? m_input->GetVideoFormat() : VideoFormat{};
        return {in.width * 2, in.height * 2, in.frameRate};
    }

private:
    StreamVideoPtr m_input;
};

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize("upscale", [](const StreamVideoPtr& input, const EffectFactoryPtr&) -> boost::intrusive_ptr<IFilterResize> {
        return new Upscale(input);
    });
}
