// The first OpenGL editor of a process loads the GL driver while it is made,
// before the host's window exists.
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
bool driverLoaded()
{
    const auto maps = juce::File("/proc/self/maps").loadFileAsString();
    return maps.contains("_dri.so") || maps.contains("libgallium");
}
} // namespace

// The other process's side: makes an editor without a window and says
// whether the driver is in the process before and after.
TEST(DriverPreload, DISABLED_MakeEditorRole)
{
    const char* resultText = std::getenv("TESSARIL_DRIVER_TEST_RESULT");
    if (resultText == nullptr || ! DisplayTesting::hasDisplay())
        GTEST_SKIP();
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 300, 200, true); };
    juce::StringArray lines;
    lines.add(driverLoaded() ? "loaded before" : "not loaded before");
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        ASSERT_NE(editor, nullptr);
        lines.add(driverLoaded() ? "loaded" : "not loaded");
    }
    lines.add("end");
    juce::File(resultText).replaceWithText(lines.joinIntoString("\n") + "\n");
}

TEST(DriverPreload, TheFirstEditorLoadsTheDriverBeforeItsWindowExists)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const auto result = juce::File::createTempFile("driver");
    ::setenv("TESSARIL_DRIVER_TEST_RESULT", result.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const juce::StringArray args { juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
                                   "--gtest_filter=DriverPreload.DISABLED_MakeEditorRole",
                                   "--gtest_also_run_disabled_tests" };
    const bool started = child.start(args, 0);
    ::unsetenv("TESSARIL_DRIVER_TEST_RESULT");
    ASSERT_TRUE(started);
    ASSERT_TRUE(child.waitForProcessToFinish(60000));
    EXPECT_EQ(child.getExitCode(), 0u);
    const auto lines = juce::StringArray::fromLines(result.loadFileAsString());
    result.deleteFile();
    ASSERT_TRUE(lines.contains("end")) << lines.joinIntoString(" / ");
    EXPECT_EQ(lines[0], "not loaded before");
    EXPECT_EQ(lines[1], "loaded");
}
