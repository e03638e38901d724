#pragma once

// Host-side objects and helpers of the factory tests: the collaborators and
// inputs a host hands to the factory, and the configuration of the two loaders
// the factories use.

#include "fixtures/Probe.h"

#include "Proc/Filters/Exceptions/Exceptions.h"
#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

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

// Points both loaders at one fixture folder (see fixtures/CMakeLists.txt); a
// folder that does not exist leaves every factory empty.
inline void UsePlugins(const std::string& folder, PluginLoader::LoadMode mode)
{
    for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
        loader->SetPluginDir(ioPath(std::string(FACTORY_FIXTURE_DIR) + "/" + folder));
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

// What the tables of creation operations keep of a created filter.
using Created = boost::intrusive_ptr<const IRefCountable>;

// The record of the fixture creator that made the filter.
template <class T>
const ProbeRecord& RecordOf(const boost::intrusive_ptr<T>& filter)
{
    const auto* probe = dynamic_cast<const IProbe*>(filter.get());
    if (probe == nullptr) {
        throw std::logic_error("not made by a fixture creator");
    }
    return probe->GetRecord();
}

inline std::string DescriptionOf(const boost::exception& error)
{
    const std::string* description = boost::get_error_info<ErrorDescription>(error);
    return description ? *description : "<no description>";
}

inline std::string ThrowFunctionOf(const boost::exception& error)
{
    const char* const* function = boost::get_error_info<boost::throw_function>(error);
    return function ? *function : "<no function>";
}

inline std::string ThrowFileOf(const boost::exception& error)
{
    const char* const* file = boost::get_error_info<boost::throw_file>(error);
    return file ? *file : "<no file>";
}

struct Raised {
    std::string description;
    std::string function;
    std::string file;
};

// Runs call and returns what the E it raised carries; fails the test when it
// raises nothing.
template <class E, class Call>
Raised RaisedBy(Call&& call)
{
    try {
        call();
    } catch (const E& error) {
        return {DescriptionOf(error), ThrowFunctionOf(error), ThrowFileOf(error)};
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

} // namespace Tarvex::Testing
