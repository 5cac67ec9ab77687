// GoogleTest's main for the tests that do not use JUCE, with the process's
// own temporary user folders.
#include "TemporaryUserFolders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TessarilTest::useTemporaryUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
