#pragma once

#include <juce_core/juce_core.h>

struct MainPageContext;

// The editor's automation lanes as the pages use them: the lane groups' list
// and the controls' requests to put a parameter on automation. One per editor.
class AutomationMenu
{
public:
    explicit AutomationMenu(MainPageContext& pages);

    // Alt-press on an automatable control: puts the parameter (known to the
    // automation manager by this name) on a new lane group and tells the user
    // the outcome; with `wholeSourcesOnly` only completely selected sources count.
    void requestParameterAutomation(const juce::String& parameterName, bool wholeSourcesOnly);

private:
    MainPageContext& pages;
};
