// FiltersCodec: the audio formatter, through both entry points. The algorithm
// factory receives the formatter algorithm; the filter factory receives the
// formatter filter, which builds its algorithm with the algorithm factory that
// its creation hands it.
#include <Tarvex/Plugin.h>

#include <stdexcept>
#include <utility>

using namespace Tarvex::Proc;

namespace {

const std::string IMPL = "codec";

// Formats audio for the encoder: 48 kHz, channel layout unchanged.
class AudioFormatter : public Tarvex::RefCounted<IAudioFormatter> {
public:
    AudioFormat GetOutputFormat(const AudioFormat& input) const override { return {48000, input.channels}; }
};

class AudioFormatterFilter : public Tarvex::RefCounted<IFilterAudioFormatter> {
public:
    AudioFormatterFilter(StreamAudioPtr input, boost::intrusive_ptr<IAudioFormatter> formatter)
        : m_input(std::move(input)), m_formatter(std::move(formatter))
    {
    }

    AudioFormat GetAudioFormat() const override { return m_formatter->GetOutputFormat(m_input ? m_input->GetAudioFormat() : AudioFormat{}); }

private:
    StreamAudioPtr m_input;
    boost::intrusive_ptr<IAudioFormatter> m_formatter;
};

boost::intrusive_ptr<IAudioFormatter> CreateAudioFormatter()
{
    return new AudioFormatter();
}

boost::intrusive_ptr<IFilterAudioFormatter> CreateAudioFormatterFilter(const StreamAudioPtr& input, const AlgorithmFactoryPtr& algorithmFactory)
{
    if (!algorithmFactory) {
        throw std::invalid_argument("FiltersCodec: the audio formatter filter needs an algorithm factory");
    }
    // Whichever module registered the formatter algorithm last provides it.
    boost::intrusive_ptr<IAudioFormatter> formatter = algorithmFactory->CreateAudioFormatter();
    if (!formatter) {
        throw std::runtime_error("FiltersCodec: the algorithm factory built no audio formatter");
    }
    return new AudioFormatterFilter(input, std::move(formatter));
}

} // namespace

TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(IAlgorithmFactoryRegistrator* registrator)
{
    registrator->RegisterAudioFormatter(IMPL, &CreateAudioFormatter);
}

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterAudioFormatter(IMPL, &CreateAudioFormatterFilter);
}
