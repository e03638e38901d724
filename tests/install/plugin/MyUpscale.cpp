// A plugin module: a Resize implementation, "upscale", that doubles the picture
// size, and an audio-volume filter of the same name, registered under the class
// id of its settings class, that doubles the gain its settings ask for.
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

// An audio stream that is also the IFilterAudioVolume of CreateFilterAudioVolume.
class Louder : public Tarvex::RefCounted<IStreamAudioEx, IFilterAudioVolume> {
public:
    Louder(StreamAudioPtr input, double gain) : m_input(std::move(input)), m_gain(gain) {}

    AudioFormat GetAudioFormat() const override { return m_input ? m_input->GetAudioFormat() : AudioFormat{}; }
    double GetGain() const override { return m_gain; }

private:
    StreamAudioPtr m_input;
    double m_gain;
};

// A class-id creator: the settings are those the client passed, of the class
// whose class id the creator was registered under.
StreamAudioPtr CreateLouder(const SettingsFilter& settings, const StreamAudioPtr& input, const EffectFactoryPtr&, const FilterFactoryPtr&,
                            const AlgorithmFactoryPtr&)
{
    const auto* volume = dynamic_cast<const SettingsFilterAudioVolume*>(&settings);
    return new Louder(input, 2 * (volume ? volume->gain : 1.0));
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize("upscale", [](const StreamVideoPtr& input, const EffectFactoryPtr&) -> boost::intrusive_ptr<IFilterResize> {
        return new Upscale(input);
    });
    registrator->RegisterFilterAudioEx(SettingsFilterAudioVolume::CLASS_ID, "upscale", &CreateLouder);
}
