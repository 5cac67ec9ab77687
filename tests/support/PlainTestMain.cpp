// GoogleTest's main for the tests that do not use JUCE, on a machine of the
// process's own (folders and link port).
#include "TestIsolation.h"
#include "framework/core/LockChecks.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestSupport::isolateFromTheMachine();
    // The lock rules are checked in every test, as in debug builds.
    KZ::LockChecks::setEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
