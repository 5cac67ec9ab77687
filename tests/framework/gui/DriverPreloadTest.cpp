// The first OpenGL editor of a process loads the GL driver while it is made,
// before the host's window exists, on the toolkit's own X connection.
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/ChildRole.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
bool driverLoaded()
{
    const auto maps = juce::File("/proc/self/maps").loadFileAsString();
    return maps.contains("_dri.so") || maps.contains("libgallium");
}

// X connections are sockets; nothing else an editor opens is one.
int openSockets()
{
    int sockets = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error).string().rfind("socket:", 0) == 0)
            ++sockets;
    return sockets;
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
    // The toolkit's own connection, as a host's window would have opened it.
    juce::ignoreUnused(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    const int socketsBefore = openSockets();
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        ASSERT_NE(editor, nullptr);
        lines.add(driverLoaded() ? "loaded" : "not loaded");
        lines.add("new connections " + juce::String(openSockets() - socketsBefore));
    }
    lines.add("end");
    juce::File(resultText).replaceWithText(lines.joinIntoString("\n") + "\n");
}

TEST(DriverPreload, TheFirstEditorLoadsTheDriverBeforeItsWindowExists)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const auto result = juce::File::createTempFile("driver");
    EXPECT_TRUE(ChildRole::run("DriverPreload.DISABLED_MakeEditorRole",
                               { { "TESSARIL_DRIVER_TEST_RESULT", result.getFullPathName() } }));
    const auto lines = juce::StringArray::fromLines(result.loadFileAsString());
    result.deleteFile();
    ASSERT_TRUE(lines.contains("end")) << lines.joinIntoString(" / ");
    EXPECT_EQ(lines[0], "not loaded before");
    EXPECT_EQ(lines[1], "loaded");
    // The surface's window query has a connection of its own; the driver was
    // set up on the toolkit's, the one the editor's window asks for its pixel
    // format on, and opened none.
    EXPECT_EQ(lines[2], "new connections 1");
}
