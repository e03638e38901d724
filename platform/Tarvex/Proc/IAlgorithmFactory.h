#pragma once

// The algorithm factory's interfaces: the factory clients use and the
// registrator its plugin module registers through.

#include <Tarvex/Proc/Media.h>

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace Tarvex::Proc {

// Creator of the audio-formatter algorithm, a function inside a plugin module.
using AudioFormatterCreator = boost::intrusive_ptr<IAudioFormatter> (*)();

// Builds processing algorithms for filters that need one.
class TARVEX_INTERFACE IAlgorithmFactory : public IRefCountable {
public:
    // Raises AlgorithmException while no creator is registered.
    virtual boost::intrusive_ptr<IAudioFormatter> CreateAudioFormatter() = 0;

protected:
    ~IAlgorithmFactory() override = default;
};

// What an "AlgorithmRegistrator" entry point receives. The destructor comes
// first in the virtual table.
class TARVEX_INTERFACE IAlgorithmFactoryRegistrator {
protected:
    virtual ~IAlgorithmFactoryRegistrator() = default;

public:
    IAlgorithmFactoryRegistrator() = default;
    IAlgorithmFactoryRegistrator(const IAlgorithmFactoryRegistrator&) = delete;
    IAlgorithmFactoryRegistrator& operator=(const IAlgorithmFactoryRegistrator&) = delete;

    // The factory keeps a single creator: each call replaces the one held so
    // far. The implementation name is only recorded, for the listing of
    // registrations.
    virtual void RegisterAudioFormatter(const std::string& implName, AudioFormatterCreator creator) = 0;
};

} // namespace Tarvex::Proc
