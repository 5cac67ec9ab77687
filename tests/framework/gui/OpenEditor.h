#pragma once

// A test product's editor in a borderless window at the screen's corner, and
// screenshots of it saved as test artifacts.
#include "tests/framework/gui/EditorShots.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

struct OpenEditor
{
    explicit OpenEditor(TestGuiProcessor& processor)
        : editor(processor.createEditorIfNeeded()), ours(dynamic_cast<TestGuiEditor*>(editor.get())), window(*editor)
    {
    }

    // Waits for a few frames of the OpenGL surface (if any), then captures the editor.
    juce::Image shot(const juce::String& name) { return EditorShots::shoot(*editor, ours->getMainView(), name); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TestGuiEditor* ours = nullptr;
    DisplayTesting::BorderlessWindow window;
};
