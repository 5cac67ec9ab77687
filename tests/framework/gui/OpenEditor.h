#pragma once

// A test product's editor in a borderless window at the screen's corner, and
// screenshots of it saved as test artifacts.
#include "tests/framework/gui/EditorShots.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

// A drawing resource that fills each column of an instance's bounds up to
// the data texture's value for that device-pixel column (0 to 1 of the
// height): green below, `unlit` above. For curve and spectrum drawings.
inline KZ::OGLShaderDescriptor& addDataCurveDrawing(KZ::GUIDescription& d, const juce::String& name, const char* unlit)
{
    auto& curve = d.addDescriptor<KZ::OGLShaderDescriptor>(name);
    curve.useDataTexture = true;
    curve.useBounds = true;
    const juce::String u(unlit);
    curve.fragmentCode = [u] {
        return "   float px = gl_FragCoord.x / scrScale - bnds.x;\n"
               "   float fromBottom = bnds.y + bnds.w - (reso.y - gl_FragCoord.y / scrScale);\n"
               "   float level = getDValue(int(px * scrScale));\n"
               "   color = fromBottom < level * bnds.w ? vec4(0.0, 1.0, 0.0, 1.0) : "
               + u + ";\n";
    };
    return curve;
}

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
