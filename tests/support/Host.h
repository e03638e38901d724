#pragma once

// Host-side objects the factory and stress tests share: the two loaders the
// factories use, the collaborators a host hands to a factory, the inputs it
// creates filters from, and the description an exception carries.
#include "Proc/Filters/Exceptions/Exceptions.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>

#include <boost/exception/get_error_info.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvex::Testing {

using namespace Proc;
using Core::PluginLoader;

inline PluginLoader& CoreLoader()
{
    return PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP);
}

inline PluginLoader& EmptyGroupLoader()
{
    return PluginLoader::Instance(std::string());
}

// Points both loaders at one plugin folder; a folder that does not exist
// leaves every factory empty.
inline void UsePluginFolder(const std::string& folder, PluginLoader::LoadMode mode)
{
    for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
        loader->SetPluginDir(ioPath(folder));
        loader->SetLoadMode(mode);
    }
}

class EffectFactory final : public RefCounted<IEffectFactory> {
public:
    std::vector<std::string> GetEffectNames() const override { return {}; }
};

class FactoryDataVideo final : public RefCounted<IFactoryDataVideo> {
public:
    VideoFormat GetDefaultFormat() const override { return {}; }
};

class ASSLibrary final : public RefCounted<IASSLibrary> {
public:
    std::string GetVersion() const override { return {}; }
};

class VideoStream final : public RefCounted<IStreamVideo> {
public:
    VideoFormat GetVideoFormat() const override { return {}; }
};

class AudioStream final : public RefCounted<IStreamAudioEx> {
public:
    AudioFormat GetAudioFormat() const override { return {}; }
};

class SubtitleStream final : public RefCounted<IStreamSubtitle> {
public:
    std::string GetLanguage() const override { return {}; }
};

class RawStream final : public RefCounted<IStreamRaw> {
public:
    std::uint64_t GetSize() const override { return 0; }
};

// What a host holds: the collaborators it passes to Create, with one
// reference each, and the inputs it creates filters from.
struct Host {
    EffectFactoryPtr effectFactory{new EffectFactory};
    FactoryDataVideoPtr factoryDataVideo{new FactoryDataVideo};
    ASSLibraryPtr assLibrary{new ASSLibrary};

    StreamVideoPtr video{new VideoStream};
    StreamVideoPtr secondVideo{new VideoStream};
    StreamAudioPtr audio{new AudioStream};
    StreamSubtitlePtr subtitle{new SubtitleStream};
    StreamRawPtr raw{new RawStream};
    TimeRange range{10, 20};

    FilterFactoryPtr Create() const { return FilterFactory::Create(effectFactory, factoryDataVideo, assLibrary); }
};

inline std::string DescriptionOf(const boost::exception& error)
{
    const std::string* description = boost::get_error_info<ErrorDescription>(error);
    return description ? *description : "<no description>";
}

} // namespace Tarvex::Testing
