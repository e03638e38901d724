// A module built without <Tarvex/Plugin.h>, as against other interface
// headers: it declares the interface version FIXTURE_INTERFACE_VERSION when
// that is defined, else no version at all.
#include <Tarvex/Proc/IFilterFactory.h>

#include <cstdint>

#if defined(_WIN32)
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace Tarvex::Proc;

#if defined(FIXTURE_INTERFACE_VERSION)
FIXTURE_EXPORT std::uint32_t TarvexPluginInterfaceVersion()
{
    return FIXTURE_INTERFACE_VERSION;
}
#endif

FIXTURE_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize(FIXTURE_NAME, [](const StreamVideoPtr&, const EffectFactoryPtr&) -> boost::intrusive_ptr<IFilterResize> { return nullptr; });
}
