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
