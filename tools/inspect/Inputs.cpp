// The inspector's minimal streams and host objects.
#include "Inputs.h"

namespace Tarvex::Inspect {

namespace {

using namespace Proc;

constexpr VideoFormat kVideo{1280, 720, 25.0};

class Video final : public RefCounted<IStreamVideo> {
public:
    VideoFormat GetVideoFormat() const override { return kVideo; }
};

class Audio final : public RefCounted<IStreamAudioEx> {
public:
    AudioFormat GetAudioFormat() const override { return {44100, 2}; }
};

class Subtitle final : public RefCounted<IStreamSubtitle> {
public:
    std::string GetLanguage() const override { return "en"; }
};

class Raw final : public RefCounted<IStreamRaw> {
public:
    std::uint64_t GetSize() const override { return 4096; }
};

class EffectFactory final : public RefCounted<IEffectFactory> {
public:
    std::vector<std::string> GetEffectNames() const override { return {}; }
};

class FactoryDataVideo final : public RefCounted<IFactoryDataVideo> {
public:
    VideoFormat GetDefaultFormat() const override { return kVideo; }
};

class ASSLibrary final : public RefCounted<IASSLibrary> {
public:
    std::string GetVersion() const override { return "inspector"; }
};

} // namespace

Inputs::Inputs()
    : video(new Video),
      audio(new Audio),
      subtitle(new Subtitle),
      raw(new Raw),
      effectFactory(new EffectFactory),
      factoryDataVideo(new FactoryDataVideo),
      assLibrary(new ASSLibrary)
{
}

} // namespace Tarvex::Inspect
