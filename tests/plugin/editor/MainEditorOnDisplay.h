#pragma once

// The main editor made by its processor as a host would, in a window on the
// display (Xvfb with Mesa here), after its first frames. Page fixtures derive
// from it and go on from there: call MainEditorOnDisplay::SetUp first and
// return when it skipped or failed (opened() says).
#include "host/ScreenCapture.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

// The windows the layout rules are checked at: the default, the widest and
// the tallest. At these the content zoom is 1 and the elements are laid out
// in the window's own size. A rule's bounds there take x and width from its
// bounds in a 3800 x 2055 area when wide, else from the default's, and y and
// height likewise when tall: the rules are separable by axis.
struct LayoutSize
{
    const char* name;
    int width, height;
    bool wide, tall;

    juce::Rectangle<int> expected(juce::Rectangle<int> atDefault, juce::Rectangle<int> atLargest) const
    {
        return { wide ? atLargest.getX() : atDefault.getX(), tall ? atLargest.getY() : atDefault.getY(),
                 wide ? atLargest.getWidth() : atDefault.getWidth(), tall ? atLargest.getHeight() : atDefault.getHeight() };
    }
};

inline constexpr LayoutSize layoutSizes[] = {
    { "at the default", MainGUIDescription::defaultWidth, MainGUIDescription::defaultHeight, false, false },
    { "at the widest", MainGUIDescription::maximumWidth, MainGUIDescription::defaultHeight, true, false },
    { "at the tallest", MainGUIDescription::defaultWidth, MainGUIDescription::maximumHeight, false, true },
};

class MainEditorOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! DisplayTesting::hasDisplay())
            GTEST_SKIP() << "no display (run under Xvfb)";
        TestHost::initialiseX11();
        processor.prepareToPlay(48000.0, 512);
        editor.reset(processor.createEditorIfNeeded());
        ours = dynamic_cast<PluginEditor*>(editor.get());
        ASSERT_NE(ours, nullptr);
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        view = ours->getMainView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        processor.releaseResources();
    }

    // After SetUp: the editor is there to work on.
    bool opened() const { return ! IsSkipped() && ! HasFatalFailure() && ours != nullptr; }

    template <typename T>
    T* find(const juce::String& id) const
    {
        return dynamic_cast<T*>(ours->findElement(id));
    }

    // Resizes the window and lets it lay out.
    void resizeTo(const LayoutSize& size)
    {
        editor->setSize(size.width, size.height);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    }

    // An area of the elements' coordinates (the surface's) in the window's.
    juce::Rectangle<int> inWindow(juce::Rectangle<int> area) const { return editor->getLocalArea(view, area); }

    // In editor coordinates.
    juce::Rectangle<int> boundsOf(const char* id) const
    {
        auto* element = ours->findElement(id);
        EXPECT_NE(element, nullptr) << id;
        return element != nullptr ? element->getBoundsInEditor() : juce::Rectangle<int>();
    }

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PluginEditor* ours = nullptr;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
    KZ::OpenGLComponent* view = nullptr;
};
