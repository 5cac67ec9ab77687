/*
 * Connects the send panel to the processor. The panel asks for parameters, meter peaks and the
 * instance name through the model methods, which forward to the processor, its kernel or its link
 * connection. State that can change elsewhere is polled in frameUpdate, which rewrites a text
 * field or switches visibility when the value differs from what is shown. The editor also owns the
 * About window, whose elements live in this editor and so have to go before it.
 */
#include "send/editor/PluginEditor.h"

#include "framework/gui/GUITextField.h"
#include "send/PluginProcessor.h"
#include "send/editor/AboutWindow.h"
#include "send/editor/SendEditorIds.h"
#include "send/editor/SendPictures.h"

namespace Pellis
{
SendGUIDescription::SendGUIDescription(PluginEditor& editor)
{
    buildSendEditor(*this, editor);
}

KZ::GUIDescription& buildSendEditor(KZ::GUIDescription& description, PluginEditor& editor)
{
    SendPanel::addResources(description, editor, SendPictures::get);
    SendPanel::appendElements(description, &editor, &editor);
    return description;
}

PluginEditor::PluginEditor(PluginProcessor& p) : PluginEditorBase(p), processor(p)
{
    setComponentID("PluginEditor");
    setName("PluginEditor");
}

// The window's destructor calls back into this editor to remove its dialog, so it runs here, while
// the editor is still whole.
PluginEditor::~PluginEditor()
{
    aboutWindow.reset();
}

// Ignores its timing arguments and counts in frames. Each lookup may yield null, and that part of
// the update is then skipped.
void PluginEditor::frameUpdate(double, double, double)
{
    if (auto* name = dynamic_cast<KZ::GUITextField*>(findElement(SendEditorIds::nameTextField)))
    {
        const auto current = getInstanceName();
        // Compared as the field shows it, so a name longer than the field is not set again every frame.
        const auto shown = name->maxLength > 0 ? current.substring(0, name->maxLength) : current;
        // A field with keyboard focus is left alone, otherwise the text being typed would be
        // overwritten on the next frame.
        if (name->textEditor.getText() != shown && ! name->textEditor.hasKeyboardFocus(true))
            name->setText(current);
    }

    // A lost update of the flag only delays the message by a frame.
    if (processor.blockProcessed.load())
        noAudioFrames = 0;
    else
        noAudioFrames = std::min(noAudioFrames + 1, noAudioFrameLimit);
    // The count stops at the limit of 10. Frames 1 to 9 without a block keep the meters; the tenth
    // hides them and shows the message, and a single processed block reverses both.
    if (auto* meters = findElement("metering"))
        if (meters->isVisible() != (noAudioFrames < noAudioFrameLimit))
            meters->setVisible(noAudioFrames < noAudioFrameLimit, 0);
    if (auto* message = findElement(SendEditorIds::noAudioLabel))
        if (message->isVisible() != (noAudioFrames == noAudioFrameLimit))
            message->setVisible(noAudioFrames == noAudioFrameLimit, 0);
    // Cleared after the test above, so the next frame finds it set if another block has been
    // processed in between.
    processor.blockProcessed.store(false);

    // This field belongs to the About window and exists while that is open in AAX, so the lookup
    // often finds nothing.
    if (auto* delay = dynamic_cast<KZ::GUITextField*>(findElement(SendEditorIds::delayTextField)))
    {
        const juce::String current(processor.getKernel().getSampleDelay());
        if (delay->textEditor.getText() != current && ! delay->textEditor.hasKeyboardFocus(true))
            delay->setText(current);
    }
}

void PluginEditor::initialiseElements()
{
    SendPanel::wireElements(*this, *this);
    if (auto* message = findElement(SendEditorIds::noAudioLabel))
        message->setVisible(false, 0);
}

void PluginEditor::openAboutWindow()
{
    // The old window's dialog goes before the new one takes its id.
    aboutWindow.reset();
    // Assigning without the reset would construct the new window before destroying the old one.
    aboutWindow = std::make_unique<AboutWindow>(*this);
}

void PluginEditor::closeAboutWindow()
{
    // Destroys the dialog, so it must not be called directly from a dialog callback; the window
    // posts a message to get here.
    aboutWindow.reset();
}

KZ::AudioParameter* PluginEditor::getGainParameter()
{
    return processor.findParameter("gain");
}

int PluginEditor::getNumInputChannels()
{
    return processor.getTotalNumInputChannels();
}

float PluginEditor::takeMeterPeak(int channel)
{
    // A level marked as already read counts as 0, so the same peak is not reported twice.
    const auto level = processor.getKernel().getMeterLevel(channel);
    return level.alreadyRead ? 0.0f : level.peak;
}

bool PluginEditor::getPassThrough()
{
    return processor.getKernel().passThrough.load();
}

void PluginEditor::setPassThrough(bool on)
{
    processor.getKernel().passThrough.exchange(on);
}

juce::String PluginEditor::getInstanceName()
{
    return processor.getConnection().getInstanceName();
}

void PluginEditor::setInstanceName(const juce::String& name)
{
    processor.getConnection().setInstanceName(name);
}

juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor)
{
    return KZ::makePluginEditor<PluginEditor>(processor);
}
} // namespace Pellis
