// A host's own names next to `using namespace Tarvex::Proc`: the factory's
// header puts none of the module's internal helpers into that namespace.
#include <Proc/Filters/FilterFactory/FilterFactory.h>

#include <gtest/gtest.h>

namespace {

struct Raised {
    int code = 7;
};

struct Raise {
    int code = 8;
};

} // namespace

using namespace Tarvex::Proc;

namespace Tarvex::Testing {
namespace {

TEST(HostNames, HostTypesNamedLikeTheRaiseHelpersStayUnambiguous)
{
    const Raised raised;
    const Raise raise;
    EXPECT_EQ(raised.code + raise.code, 15);
}

} // namespace
} // namespace Tarvex::Testing
