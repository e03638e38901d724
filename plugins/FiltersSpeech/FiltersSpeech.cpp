// FiltersSpeech: filters chosen by settings class id, registered as "speech":
// the audio-volume filter, under the class id of SettingsFilterAudioVolume, and
// a transcript filter for subtitles.
#include "SettingsFilterTranscript.h"

#include <Tarvex/Plugin.h>

#include <utility>

using namespace Tarvex::Proc;
using FiltersSpeech::SettingsFilterTranscript;

namespace {

const std::string IMPL = "speech";

// The object is both the audio stream that the class-id path returns and the
// volume filter that CreateFilterAudioVolume hands out.
class AudioVolumeFilter : public Tarvex::RefCounted<IStreamAudioEx, IFilterAudioVolume> {
public:
    AudioVolumeFilter(StreamAudioPtr input, double gain) : m_input(std::move(input)), m_gain(gain) {}

    AudioFormat GetAudioFormat() const override { return m_input ? m_input->GetAudioFormat() : AudioFormat{}; }
    double GetGain() const override { return m_gain; }

private:
    StreamAudioPtr m_input;
    double m_gain;
};

class TranscriptFilter : public Tarvex::RefCounted<IStreamSubtitle> {
public:
    TranscriptFilter(StreamSubtitlePtr input, std::string language) : m_input(std::move(input)), m_language(std::move(language)) {}

    std::string GetLanguage() const override
    {
        if (!m_language.empty() || !m_input) {
            return m_language;
        }
        return m_input->GetLanguage();
    }

private:
    StreamSubtitlePtr m_input;
    std::string m_language;
};

// The settings are lent for the call only, so the filters copy what they need.
// Settings of another class that report the same class id carry none of our
// values: the filter then takes the defaults.
StreamAudioPtr CreateAudioVolume(const SettingsFilter& settings, const StreamAudioPtr& input, const EffectFactoryPtr&, const FilterFactoryPtr&,
                                 const AlgorithmFactoryPtr&)
{
    const auto* own = dynamic_cast<const SettingsFilterAudioVolume*>(&settings);
    return new AudioVolumeFilter(input, own ? own->gain : SettingsFilterAudioVolume().gain);
}

StreamSubtitlePtr CreateTranscript(const SettingsFilter& settings, const StreamSubtitlePtr& input, const EffectFactoryPtr&, const FilterFactoryPtr&,
                                   const AlgorithmFactoryPtr&)
{
    const auto* own = dynamic_cast<const SettingsFilterTranscript*>(&settings);
    return new TranscriptFilter(input, own ? own->language : std::string());
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterAudioEx(SettingsFilterAudioVolume::CLASS_ID, IMPL, &CreateAudioVolume);
    registrator->RegisterFilterSubtitleEx(SettingsFilterTranscript::CLASS_ID, IMPL, &CreateTranscript);
}
