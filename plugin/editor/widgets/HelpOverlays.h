#pragma once

#include "framework/core/Signals.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;

// The quick tutorial over the editor: eight pages, one at a time, each with
// the editor switched to the page it explains, until the user closes it; the
// global setting "Overlays" remembers that it was closed. Message thread only.
class HelpOverlays : public KZ::Receiver
{
public:
    static constexpr const char* settingsKey = "Overlays";
    static constexpr int saveDelayMs = 3000;

    HelpOverlays(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~HelpOverlays() override;

    // Shown when "Overlays" is on, or always with force (which turns it on).
    void show(bool force);
    void showPage();
    void close();
    void back();
    void forward();

    // Draws the page again when the editor's size or the explained part moved; every frame.
    void followLayout();

    int getPage() const noexcept { return page; }
    // Where the shown page's window and text box lie, in editor coordinates
    // (the window is empty on the pages that explain the whole).
    juce::Rectangle<int> getWindow() const noexcept { return window; }
    juce::Rectangle<int> getTextBox() const noexcept { return textBox; }
    juce::PropertiesFile& getSettings();

    // $XDG_CONFIG_HOME (else ~/.config)/Morvane Audio/Tessaril Corvallo.globalsettings
    static juce::File globalSettingsFile();
    static juce::PropertiesFile::Options settingsOptions();

    // The page pictures by number; the build's embedded ones unless replaced.
    std::function<juce::Image(int page)> pagePicture;

private:
    void switchEditorPage(const char* buttonId);
    // The union of the elements the page explains, in editor coordinates.
    juce::Rectangle<int> explainedArea() const;
    // Paints the overlay for the editor's layout of now and shows it.
    void showPicture();

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    std::unique_ptr<juce::PropertiesFile> settings;
    int page = 1;
    juce::Image boxPicture;
    juce::Rectangle<int> composedArea, composedFor, window, textBox;
};
