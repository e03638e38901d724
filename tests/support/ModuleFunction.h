#pragma once

// The address of a function that a fixture module exports, for a test to call.
#include <Tarvex/Core/DyLib.h>

#include <string>

namespace Tarvex::Testing {

// The address of function in the module file, or null, with why in error
// when it is given. The module stays loaded, so that loads of the same file
// find this library, whose state the function reads or changes.
inline void* ModuleFunction(const ioPath& file, const std::string& function, std::string* error = nullptr)
{
    Core::DyLib library;
    void* const address = library.Open(file) ? library.GetProc(function) : nullptr;
    if (!address && error) {
        *error = library.GetErrorDescription();
    }
    library.Detach();
    return address;
}

} // namespace Tarvex::Testing
