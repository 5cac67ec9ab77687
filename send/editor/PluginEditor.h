#pragma once

#include "framework/gui/PluginEditorBase.h"
#include "send/editor/SendPanel.h"

#include <memory>

namespace Pellis
{
class AboutWindow;
class PluginProcessor;
class PluginEditor;

// The send editor's description: the one panel.
class SendGUIDescription : public KZ::GUIDescription
{
public:
    explicit SendGUIDescription(PluginEditor& editor);
};

// Fills the description with the panel's sizes, fonts, resources and elements.
KZ::GUIDescription& buildSendEditor(KZ::GUIDescription& description, PluginEditor& editor);

// The send plug-in's editor: the panel, kept in step with the processor on
// every frame, and the About window it owns. Message thread.
class PluginEditor : public KZ::PluginEditorBase<PluginProcessor, PluginEditor, SendGUIDescription>,
                     public SendPanel::Model
{
public:
    // Frames without a processed block before the meters give way to the message.
    static constexpr int noAudioFrameLimit = 10;

    explicit PluginEditor(PluginProcessor& processor);
    ~PluginEditor() override;

    void frameUpdate(double intervalMs, double frameRate, double rawIntervalMs);
    void initialiseElements();

    // A new window replaces an open one.
    void openAboutWindow() override;
    void closeAboutWindow();
    AboutWindow* getAboutWindow() const noexcept { return aboutWindow.get(); }
    int getNoAudioFrames() const noexcept { return noAudioFrames; }

    // SendPanel::Model
    KZ::AudioParameter* getGainParameter() override;
    int getNumInputChannels() override;
    float takeMeterPeak(int channel) override;
    bool getPassThrough() override;
    void setPassThrough(bool on) override;
    juce::String getInstanceName() override;
    void setInstanceName(const juce::String& name) override;

private:
    void onFrame(double intervalMs, double frameRate, double deltaMs) override { frameUpdate(intervalMs, frameRate, deltaMs); }
    void wireElements() override { initialiseElements(); }

    PluginProcessor& processor;
    std::unique_ptr<AboutWindow> aboutWindow;
    int noAudioFrames = 0;
};
} // namespace Pellis
