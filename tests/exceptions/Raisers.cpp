// The raisers of the exception tests and what each one must raise.
#include "exceptions/Raisers.h"
#include "exceptions/RaisingLibrary.h"

#include "Proc/Filters/Exceptions/Raise.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Proc/IFilterFactory.h>

namespace Tarvex::Testing {
namespace {

// Names with blanks show that nothing is trimmed or quoted.
const char* const kImplName = " Fast  one ";
// The text is the implementation name, " for ", the display name and " was not registered". The
// name's own trailing blank therefore gives two blanks before "for".
const char* const kMissDescription = " Fast  one  for Resize filter was not registered";
const char* const kLoadDescription = "Failed to load FiltersGpu Error: no such file";

void GetMissHere()
{
    Proc::Get(Proc::CreatorList<Proc::FilterResizeCreator>(), "Resize filter", kImplName);
}

void RaiseFilterExceptionHere()
{
    // The macro records the place where it is expanded, so this function and this source file are
    // the location expected in the table.
    TARVEX_RAISE(Proc::FilterException, kLoadDescription);
}

void GetMissInLibrary()
{
    LookUpInEmptyRegistry("Resize filter", kImplName);
}

void RaiseInLibrary()
{
    RaiseFilterException(kLoadDescription);
}

// Only the end of the path is compared, since the part before it depends on how the build names
// its sources.
const char* const kGetFile = "Proc/Filters/FilterFactory/FilterFactory.h";
const char* const kAlgorithmType = "boost::wrapexcept<Tarvex::Proc::AlgorithmException>";
const char* const kFilterType = "boost::wrapexcept<Tarvex::Proc::FilterException>";

} // namespace

// Both lookup misses expect Get and its header, wherever the caller lives, because the raise sits
// inside Get.
const std::array<Raiser, 4> kRaisers{{
    {"GetMissHere", GetMissHere, true, kMissDescription, kGetFile, "Get", kAlgorithmType},
    {"FilterRaiseHere", RaiseFilterExceptionHere, false, kLoadDescription, "exceptions/Raisers.cpp", "RaiseFilterExceptionHere", kFilterType},
    {"GetMissInLibrary", GetMissInLibrary, true, kMissDescription, kGetFile, "Get", kAlgorithmType},
    {"FilterRaiseInLibrary", RaiseInLibrary, false, kLoadDescription, "exceptions/RaisingLibrary.cpp", "RaiseFilterException", kFilterType},
}};

} // namespace Tarvex::Testing
