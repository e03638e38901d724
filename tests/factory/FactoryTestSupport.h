#pragma once

// Helpers of the factory tests: the fixture folders, the records of the
// fixture creators and what a raised exception carries.

#include "fixtures/Probe.h"
#include "support/Host.h"

#include "Proc/Filters/FilterFactory/AlgorithmFactory.h"

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tarvex::Testing {

// Points both loaders at one fixture folder (see fixtures/CMakeLists.txt).
inline void UsePlugins(const std::string& folder, PluginLoader::LoadMode mode)
{
    UsePluginFolder(std::string(FACTORY_FIXTURE_DIR) + "/" + folder, mode);
}

// Waits until both loaders have finished every load they started.
inline void WaitForLoads()
{
    for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
        ASSERT_EQ(loader->WaitForPendingLoads(std::chrono::seconds(30)), std::vector<std::string>());
    }
}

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
