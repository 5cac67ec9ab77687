#include "plugin/editor/automation/AutomationMenu.h"

#include "plugin/editor/frame/MainPageContext.h"

AutomationMenu::AutomationMenu(MainPageContext& context) : pages(context) {}

void AutomationMenu::requestParameterAutomation(const juce::String&, bool) {}
