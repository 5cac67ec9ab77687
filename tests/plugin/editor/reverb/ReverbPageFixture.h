#pragma once

// The main editor made by its processor, in a window, showing the reverb
// page; controls driven with synthesised mouse events.
#include "framework/core/AudioParameter.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUISlider.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/plugin/editor/MainEditorOnDisplay.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

// Counts the host's value changes and gestures over every host parameter.
struct HostGestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { ++values; }
    void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends)++; }
    int values = 0, begins = 0, ends = 0;
};

class ReverbPageOnDisplay : public MainEditorOnDisplay
{
protected:
    void SetUp() override
    {
        MainEditorOnDisplay::SetUp();
        if (! opened())
            return;
        click(button(MainFrameIds::reverbParamWindowButton));
        ASSERT_TRUE(ours->findElement(ReverbPageIds::reverbParametersViewport)->isVisible());
    }

    void TearDown() override
    {
        for (auto* p : processor.getParameters())
            p->removeListener(&hostLog);
        MainEditorOnDisplay::TearDown();
    }

    KZ::GUISlider& slider(const juce::String& id) const
    {
        auto* s = dynamic_cast<KZ::GUISlider*>(ours->findElement(id));
        if (s == nullptr)
            throw std::runtime_error(("no slider " + id).toStdString());
        return *s;
    }
    KZ::GUIButton& button(const juce::String& id) const
    {
        auto* b = dynamic_cast<KZ::GUIButton*>(ours->findElement(id));
        if (b == nullptr)
            throw std::runtime_error(("no button " + id).toStdString());
        return *b;
    }

    // One editor frame: controls poll their models.
    void settle()
    {
        ours->frameTick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        ours->frameTick();
    }

    void click(KZ::GUIButton& b, bool alt = false)
    {
        auto& inner = b.getInnerButton();
        const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier | (alt ? juce::ModifierKeys::altModifier : 0));
        PointerTesting::pressAndRelease(inner, mods);
        settle();
        if (alt)
            dismissAutomationAlerts();
    }

    // An Alt-press's automation request reports its outcome in a dialog,
    // which would take the clicks that follow.
    void dismissAutomationAlerts()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        settle();
    }

    // A press on the knob, `steps` drag steps of 2 pixels upwards (downwards
    // when negative), and the release.
    void drag(KZ::GUISlider& s, int steps, bool alt = false)
    {
        auto& c = *s.getSliderComponent();
        const auto centre = c.getLocalBounds().getCentre();
        ASSERT_TRUE(c.hitTest(centre.x, centre.y)) << s.getId();
        const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier | (alt ? juce::ModifierKeys::altModifier : 0));
        const auto down = PointerTesting::mouseEventOn(c, centre.toFloat(), mods);
        c.mouseDown(down);
        for (int k = 1; k <= std::abs(steps); ++k)
        {
            const auto at = centre.toFloat().translated(0.0f, steps > 0 ? -2.0f * k : 2.0f * k);
            c.mouseDrag(PointerTesting::dragEventOn(c, down, at));
        }
        c.mouseUp(PointerTesting::mouseEventOn(c, centre.toFloat(), mods));
        settle();
        if (alt)
            dismissAutomationAlerts();
    }

    // Every host parameter but the placeholder, which the processor's state
    // timer moves inside a gesture of its own.
    void listenToHost()
    {
        for (auto* p : processor.getParameters())
            if (p->getName(100) != PluginProcessor::placeholderName)
                p->addListener(&hostLog);
    }

    ReverbManager& reverb() { return processor.getReverbManager(); }
    AutomationManager& automation() { return processor.getAutomationManager(); }

    HostGestureLog hostLog;
};
