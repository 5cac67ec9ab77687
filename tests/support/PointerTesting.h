#pragma once

// A user's pointer on the display (XTest through host/ScreenCapture): clicks on
// editor elements and picks in their combo boxes' menus, as the toolkit's own
// hit testing delivers them.
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIElement.h"
#include "host/ScreenCapture.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace PointerTesting
{
// A click at the middle of an element; then time enough that the next click
// is no double-click.
inline void clickWithPointer(KZ::GUIElement* element)
{
    ASSERT_NE(element, nullptr);
    ASSERT_FALSE(element->getComponents().empty());
    auto* target = element->getComponents().front();
    ASSERT_TRUE(target->isShowing()) << element->getId();
    ASSERT_TRUE(TestHost::clickScreenAt(target->getScreenBounds().getCentre())) << "no X test extension";
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
}

// Opens the box's menu with the pointer and clicks its item `index`.
inline void chooseWithPointer(KZ::GUIComboBox* box, int index)
{
    ASSERT_NE(box, nullptr);
    // The menu is the topmost modal window while it is open.
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int windows = modal.getNumModalComponents();
    clickWithPointer(box);
    ASSERT_TRUE(DisplayTesting::pumpUntil([&] { return modal.getNumModalComponents() > windows; }, 5000))
        << "no menu opened";
    auto* menu = modal.getModalComponent(0);
    ASSERT_TRUE(DisplayTesting::pumpUntil(
        [&] { return menu->isShowing() && menu->getNumChildComponents() > index; }, 5000));
    std::vector<juce::Component*> items;
    for (int i = 0; i < menu->getNumChildComponents(); ++i)
        if (menu->getChildComponent(i)->isVisible() && menu->getChildComponent(i)->getHeight() > 0)
            items.push_back(menu->getChildComponent(i));
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->getY() < b->getY(); });
    ASSERT_GT(static_cast<int>(items.size()), index);
    ASSERT_TRUE(TestHost::clickScreenAt(items[static_cast<size_t>(index)]->getScreenBounds().getCentre()));
    ASSERT_TRUE(DisplayTesting::pumpUntil([&] { return modal.getNumModalComponents() == windows; }, 5000))
        << "the menu stays open";
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
}
} // namespace PointerTesting
