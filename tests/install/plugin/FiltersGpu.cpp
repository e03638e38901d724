// A plugin module: one Resize implementation, "upscale", which doubles the
// picture size of its input.
#include <Tarvex/Plugin.h>

#include <utility>

using namespace Tarvex::Proc;

namespace {

// Wraps an input stream and reads its format afresh on each GetVideoFormat call. The exported
// FilterRegistrator only hands over CreateUpscale, which builds one wrapper per call.
class Upscale : public Tarvex::RefCounted<IFilterResize> {
public:
    explicit Upscale(StreamVideoPtr input) : m_input(std::move(input)) {}

    VideoFormat GetVideoFormat() const override
    {
        // With a null input the sizes come from a default VideoFormat; otherwise 1280x720 gives
        // 2560x1440, frame rate unchanged.
        VideoFormat format = m_input ? m_input->GetVideoFormat() : VideoFormat{};
        format.width *= 2;
        format.height *= 2;
        return format;
    }

private:
    StreamVideoPtr m_input;
};

boost::intrusive_ptr<IFilterResize> CreateUpscale(const StreamVideoPtr& input, const EffectFactoryPtr&)
{
    return new Upscale(input);
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize("upscale", &CreateUpscale);
}
