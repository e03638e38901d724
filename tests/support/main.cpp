// The main of every test program: GoogleTest and the glog set-up of
// InitTestLogging.
#include "support/LogCapture.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Tarvex::Testing::InitTestLogging(argv[0]);
    return RUN_ALL_TESTS();
}
