#pragma once

// Host-side objects the factory and stress tests share: the two loaders the
// factories use, the collaborators a host hands to a factory, the inputs it
// creates filters from, and the description an exception carries.
#include "Proc/Filters/Exceptions/Exceptions.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>

#include <HostStandIns.h>

#include <boost/exception/get_error_info.hpp>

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

// Points both loaders at one plugin folder; a folder that does not exist
// leaves every factory empty.
inline void UsePluginFolder(const std::string& folder, PluginLoader::LoadMode mode)
{
    for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
        loader->SetPluginDir(ioPath(folder));
        loader->SetLoadMode(mode);
    }
}

// What a host holds: the collaborators it passes to Create, with one
// reference each, and the inputs it creates filters from.
struct Host {
    EffectFactoryPtr effectFactory{new StandInEffectFactory};
    FactoryDataVideoPtr factoryDataVideo{new StandInFactoryDataVideo};
    ASSLibraryPtr assLibrary{new StandInASSLibrary};

    StreamVideoPtr video{new StandInVideoStream};
    StreamVideoPtr secondVideo{new StandInVideoStream};
    StreamAudioPtr audio{new StandInAudioStream};
    StreamSubtitlePtr subtitle{new StandInSubtitleStream};
    StreamRawPtr raw{new StandInRawStream};
    TimeRange range{10, 20};

    FilterFactoryPtr Create() const { return FilterFactory::Create(effectFactory, factoryDataVideo, assLibrary); }
};

inline std::string DescriptionOf(const boost::exception& error)
{
    const std::string* description = boost::get_error_info<ErrorDescription>(error);
    return description ? *description : "<no description>";
}

} // namespace Tarvex::Testing
