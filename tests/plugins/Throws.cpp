// Registers one creator, then throws what FIXTURE_THROWS_* selects.
#include <Tarvex/Plugin.h>

#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace {

using namespace Tarvex::Proc;

boost::intrusive_ptr<IFilterFrameRate> CreateFrameRate(const StreamVideoPtr&)
{
    return nullptr;
}

struct TagFixture {};

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    // Comes before the throw, so the registrator already holds this creator when the entry point
    // fails.
    registrator->RegisterFilterFrameRate(FIXTURE_NAME, &CreateFrameRate);
#if defined(FIXTURE_THROWS_STD)
    throw std::runtime_error("fixture std failure");
#elif defined(FIXTURE_THROWS_BOOST)
    // enable_error_info lets the plain logic_error carry the tagged 42.
    boost::throw_exception(boost::enable_error_info(std::logic_error("fixture boost failure")) << boost::error_info<TagFixture, int>(42),
                           BOOST_CURRENT_LOCATION);
#else
    // An int is no std::exception and has no what(): catch (const std::exception&) misses it,
    // catch (...) does not.
    throw 7;
#endif
}
