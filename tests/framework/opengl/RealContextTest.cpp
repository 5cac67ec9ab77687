// OpenGL elements on a real OpenGL 3.2 core context (Xvfb with Mesa here).
#include "framework/opengl/OpenGLComponent.h"
#include "host/ScreenCapture.h"
#include "tests/framework/opengl/SolidQuadElement.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
// Collects log lines under a mutex, since messages can come from the render thread while the test
// reads on its own. take() returns a copy and leaves the lines in place.
class CapturingLogger : public juce::Logger
{
public:
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        lines.add(message);
    }
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return lines;
    }

private:
    std::mutex lock;
    juce::StringArray lines;
};
} // namespace

TEST(OpenGLOnDisplay, ShaderErrorsAreReportedWithTheDriverText)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    CapturingLogger logger;
    // JUCE stores this pointer without owning the logger. The surface lives in the inner block, so
    // at the block's end it is gone before the logger is detached.
    juce::Logger::setCurrentLogger(&logger);

    KZ::OGLShaderDescriptor good, broken;
    good.name = "good";
    good.useVisibility = true;
    broken.name = "broken";
    {
        KZ::OpenGLComponent surface;
        surface.setSize(200, 100);
        auto goodElement = std::make_unique<SolidQuadElement>(surface, good);
        auto brokenElement = std::make_unique<BrokenShaderElement>(surface, broken);
        auto* goodOne = goodElement.get();
        auto* brokenOne = brokenElement.get();
        const int id = goodOne->addInstance(1, 0, juce::Colours::white, {}, false);
        goodOne->setInstanceFrame({ 10.0, 10.0, 50.0, 50.0 }, 0.0f, id, 0, true, true, true);
        // This instance gets no frame; the element is here for its shader, which is refused.
        brokenOne->addInstance(1, 0, juce::Colours::white, {}, false);
        surface.addElement(std::move(goodElement));
        surface.addElement(std::move(brokenElement));
        surface.mayRender.store(true);
        surface.addToDesktop(0);
        surface.setVisible(true);

        // Frames come when asked for: three, one after the other.
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        // The message loop runs for 10 ms per round so that window events are handled while
        // waiting. The deadline ends the wait after 20 seconds if no frames come.
        while (surface.framesRendered.load() < 3 && juce::Time::getMillisecondCounter() < end)
        {
            surface.requestFrame();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        ASSERT_GE(surface.framesRendered.load(), 3);

        // A 3.2 core request gets at least that.
        const auto version = surface.getGLVersion();
        // getFloatValue() reads the number at the start of the text, so a version passes by its
        // number or by naming the core profile.
        EXPECT_TRUE(version.contains("Core") || version.getFloatValue() >= 3.2f) << version;
        std::cout << "OpenGL " << version << "; refused shader: " << brokenOne->getShaderError().trim() << std::endl;
        EXPECT_TRUE(goodOne->getShaderError().isEmpty()) << goodOne->getShaderError();
        EXPECT_TRUE(brokenOne->getShaderError().isNotEmpty());
        EXPECT_EQ(surface.glErrors.load(), 0);
        // Logged once, with the driver's text.
        const auto lines = logger.take();
        // At least three frames have been drawn by now, so a count of 1 shows that the error is
        // not logged again with each frame.
        int reports = 0;
        for (const auto& line : lines)
            if (line.contains("\"broken\"") && line.contains(brokenOne->getShaderError().trim()))
                ++reports;
        EXPECT_EQ(reports, 1) << lines.joinIntoString("\n");

        const auto shot = TestHost::captureScreenArea(surface.getScreenBounds());
        ASSERT_TRUE(shot.isValid());
        // The good quad covers 10 to 60 both ways, so (30, 30) is inside it and (150, 80) is
        // background. A refused shader next to it must not disturb either.
        EXPECT_EQ(shot.getPixelAt(30, 30).getARGB(), 0xffffffffu);
        EXPECT_EQ(shot.getPixelAt(150, 80).getARGB(), 0xff000000u);
    }
    juce::Logger::setCurrentLogger(nullptr);
}
