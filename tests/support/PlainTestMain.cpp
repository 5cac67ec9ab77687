// GoogleTest's main for the tests that do not use JUCE, on a machine of the
// process's own (folders and link port).
#include "TestIsolation.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestSupport::isolateFromTheMachine();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
