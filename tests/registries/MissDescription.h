#pragma once

// MissDescription: the description of the exception Get raises.

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <gtest/gtest.h>

#include <boost/exception/get_error_info.hpp>

#include <string>

namespace Tarvex::Testing {

// The description of the AlgorithmException that Get raises for implName;
// registry is a CreatorList or a LiveCreatorList.
template <class Entries>
std::string MissDescription(const Entries& registry, const std::string& displayName, const std::string& implName)
{
    try {
        Proc::Get(registry, displayName, implName);
    } catch (const Proc::AlgorithmException& e) {
        const std::string* description = boost::get_error_info<ErrorDescription>(e);
        return description != nullptr ? *description : "<no description>";
    }
    ADD_FAILURE() << "Get found an entry for '" << implName << "'";
    return {};
}

} // namespace Tarvex::Testing
