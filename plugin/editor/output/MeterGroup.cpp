/*
 * Builds the meter group's description and ties it to the processor. It first appends the records
 * with their layout flags, then finds single records by id and adds first texts, set-up functions
 * and callbacks. The set-up functions run later, when the controls are made, and the callbacks
 * later still, so what they capture by reference has to outlive the controls. Signals from the
 * processor go to MeterDisplay, while user choices go back to the processor, the output manager or
 * a dialog.
 */
#include "framework/core/PresetHandler.h"
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIMetering.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/output/MeterDisplay.h"
#include "plugin/editor/output/OutputGroups.h"
#include "plugin/editor/output/OutputGroupsDescription.h"
#include "plugin/editor/output/OutputRecords.h"
#include "plugin/editor/output/SpeakerSetup.h"
#include "plugin/editor/widgets/ClassicModeDialog.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"

using namespace OutputRecords;
using KZ::DescriptionBuilding::findRecord;

namespace
{
// Looks source 0 up afresh on each call and returns null when there is none, so callers must check
// the result.
KZ::PresetHandler* firstSourceLayouts(PluginProcessor& processor)
{
    auto* source = processor.getSourcesManager().getSource(0);
    return source != nullptr ? source->formatHandler.getPresetHandler() : nullptr;
}
} // namespace

void buildMeterGroup(KZ::GUIDescription& description, MainPageContext& pages)
{
    auto& processor = pages.processor;
    auto& output = processor.getOutputChannelLayoutManager();
    auto& mpegh = processor.getMpeghManager();
    // Copied now, and the callbacks below keep this copy. If speakerSetup is set only after this
    // call, they hold null and skip the channel count and the menu.
    auto* speakers = pages.speakerSetup;
    auto* display = pages.meterDisplay;

    // The flags are functions, not values: each call asks the processor or a manager for its
    // current state. The shared pointer lets the description keep them after this function
    // returns.
    auto flags = std::make_shared<OutputGroupsDescription::MeterLayoutFlags>();
    flags->classic = [&processor] { return processor.getMode(); };
    flags->binaural = [&output] { return output.getOutputFormat() > 0; };
    flags->registered = [&mpegh] { return mpegh.isRegistered(); };
    flags->outputChannels = [&output] { return static_cast<int>(output.getSpeakers().size()); };
    // Has to come before the findRecord calls below, which search the records it appends. A record
    // that is not found leaves its block skipped.
    OutputGroupsDescription::appendMeterGroup(description, flags);

    if (display != nullptr)
    {
        // `display` is the receiver of both connections, which is why MeterDisplay derives from
        // KZ::Receiver.
        processor.auxModeChanged.connect(display, [display](bool classic) { display->onModeChanged(classic); });
        output.outputModeChanged.connect(display, [display](int mode) { display->onBinauralModeChanged(mode); });
    }

    // The format names follow their layout handlers; the input row only in Classic mode.
    const auto followFormat = [&processor, speakers](KZ::PresetHandler* handler, bool classicOnly) {
        // The handler is fixed when the description is built. With a null one the label keeps its
        // first text and follows nothing.
        return [&processor, speakers, handler, classicOnly](KZ::GUILabel& label) {
            if (handler == nullptr)
                return;
            const auto follow = [&label, &processor, speakers, classicOnly](const juce::String& name, const juce::String&) {
                // Leaves the input name alone in Object mode; MeterDisplay::onModeChanged
                // refreshes it on entering Classic.
                if (classicOnly && ! processor.getMode())
                    return;
                label.setText({ name }, true);
                if (speakers != nullptr)
                    speakers->updateChannelCount(true);
            };
            handler->presetLoaded.connect(&label, follow);
            // Saving reports a name just as loading does, so both signals update the label.
            handler->presetSaved.connect(&label, follow);
        };
    };
    // Keeps a set-up function the record may already have and runs it first; a plain assignment
    // would drop it.
    const auto chain = [](std::function<void(KZ::GUILabel&)> first, std::function<void(KZ::GUILabel&)> then) {
        return [first, then](KZ::GUILabel& label) {
            if (first)
                first(label);
            then(label);
        };
    };
    // The labels take their first texts from the records when they are made.
    const auto nameOf = [](KZ::PresetHandler* handler) { return handler != nullptr ? handler->getCurrentPresetName() : juce::String(); };
    if (auto* name = findRecord(description.labels, OutputGroupIds::speakersetupSelectormeterpageTextLabel))
    {
        name->lines = { outputLayoutName(output) };
        // The old `setup` is copied into the chain before the result replaces it, so the new
        // function does not call itself.
        name->setup = chain(name->setup, [&output, speakers](KZ::GUILabel& label) {
            followOutputLayoutName(label, output, [speakers] {
                if (speakers != nullptr)
                    speakers->updateChannelCount(true);
            });
        });
    }
    if (auto* name = findRecord(description.labels, OutputGroupIds::inspeakersetupSelectormeterpageTextLabel))
    {
        name->lines = { nameOf(firstSourceLayouts(processor)) };
        // `true` limits the label to Classic mode. The handler comes from the same lookup as the
        // first text above, so name and signals belong to one source.
        name->setup = chain(name->setup, followFormat(firstSourceLayouts(processor), true));
    }
    for (const char* id : { OutputGroupIds::speakersetupSelectormeterpageTextImage,
                            OutputGroupIds::inspeakersetupSelectormeterpageTextImage })
        if (auto* chevron = findRecord(description.images, id))
            chevron->setup = drawChevron;

    if (auto* selector = findRecord(description.buttons, OutputGroupIds::speakerSetupSelectorMeterpageButton))
        selector->setup = [&pages, speakers](KZ::GUIButton& button) {
            setUpSelectorButton(button, true);
            button.setHint({ -60, -30, 230, 40 }, "hlabels",
                           { "Load a saved speaker layout as the", "output format to render to." }, {});
            // Opens the menu under the inner button. The state is marked as changed on the click
            // itself, whether or not a layout is then chosen.
            button.clicked.connect(&pages.editor, [&pages, speakers, &button](const juce::MouseEvent&) {
                if (speakers != nullptr)
                    PresetWidget::showPresetListMenu(speakers->themedPresetMenu(), &button.getInnerButton());
                pages.processor.markStateChanged();
            });
        };
    if (auto* selector = findRecord(description.buttons, OutputGroupIds::inspeakerSetupSelectorMeterpageButton))
        selector->setup = [&pages](KZ::GUIButton& button) {
            setUpSelectorButton(button, false);
            button.setHint({ -60, -30, 230, 40 }, "hlabels", { "Load a saved speaker layout as the", "input format." }, {});
            button.clicked.connect(&pages.editor, [&pages, &button](const juce::MouseEvent&) {
                auto& processor = pages.processor;
                // Built anew for each click, so the menu lists the layouts of whichever source is
                // first at that moment, unlike the label's handler, which is fixed at build time.
                PresetMenuContext context(firstSourceLayouts(processor), &pages.editor);
                if (auto* gui = pages.editor.getGUIDescription())
                    context.menuLookAndFeel = gui->lookAndFeel.get();
                // The source is looked up again when the choice arrives: it may have gone meanwhile.
                context.load = [&processor](const juce::File& file) {
                    auto* source = processor.getSourcesManager().getSource(0);
                    // A missing source counts as a failed load, and `&&` keeps loadFile from being
                    // reached through null.
                    const bool loaded = source != nullptr && source->formatHandler.loadFile(file);
                    // Input channels are assigned again only after a successful load; a failed one
                    // leaves the assignment as it was.
                    if (loaded)
                        processor.getSourcesManager().autoAssignInputChannels(0);
                    processor.markStateChanged();
                    return loaded;
                };
                PresetWidget::showPresetListMenu(context, &button.getInnerButton());
            });
        };

    if (auto* mode = findRecord(description.comboBoxes, OutputGroupIds::modeMeterpageComboBox))
    {
        // Index 0 is Object mode and 1 is Classic, matching `index > 0` in onSelect.
        mode->selectedIndex = [&processor] { return processor.getMode() ? 1 : 0; };
        // Does not set the mode itself but passes the wish to the dialog. The pointer is read
        // through `pages` at selection time, so the dialog may be made after this description.
        mode->onSelect = [&pages](int index) {
            if (pages.classicModeDialog != nullptr)
                pages.classicModeDialog->show(index > 0);
            pages.processor.markStateChanged();
        };
        mode->setup = [](KZ::GUIComboBox& box) {
            box.setHint({ -100, 10, 300, 90 }, "hlabels",
                        { "Object mode is meant for object based mixing.",
                          "Route the inputs to objects and pan them around", "in the panner on the SOURCES view.",
                          "In Classic mode Tessaril works as a channel", "based multichannel reverb for any format." },
                        {});
        };
    }
    if (auto* binaural = findRecord(description.comboBoxes, OutputGroupIds::bmodeMeterpageComboBox))
    {
        // Clamped to the range 0 to 3 in both directions, so a format of 5 would show entry 3 and
        // no index outside the range reaches setOutputFormat.
        binaural->selectedIndex = [&output] { return std::clamp(output.getOutputFormat(), 0, 3); };
        binaural->onSelect = [&output](int index) { output.setOutputFormat(std::clamp(index, 0, 3)); };
        binaural->setup = [](KZ::GUIComboBox& box) {
            box.setHint({ -215, 10, 320, 80 }, "hlabels",
                        { "When activated the currently selected output",
                          "format will be rendered for headphones as binaural.",
                          "The ideal setup for binaural only productions is",
                          "the 32 Channel Full Sphere speaker layout." },
                        {});
        };
    }

    // The level callbacks capture these references, not copies, so they read the live meters of
    // the output manager.
    auto& speakerMeters = output.getSpeakerMeters();
    auto& earMeters = output.getBinauralMeters();
    // Both meters go through levelFraction and so share one scale: a peak of 0.1 fills about 44
    // percent in either.
    if (auto* meters = findRecord(description.meterings, OutputGroupIds::outputMeter))
        meters->getLevel = [&speakerMeters](int channel) { return MeterDisplay::levelFraction(speakerMeters.take(channel)); };
    if (auto* meters = findRecord(description.meterings, OutputGroupIds::outputBinMeter))
        meters->getLevel = [&earMeters](int channel) { return MeterDisplay::levelFraction(earMeters.take(channel)); };

    if (auto* name = findRecord(description.textFields, OutputGroupIds::instanceNameMeterpageTextField))
    {
        // The field takes its text from this signal, so a name set elsewhere shows up here as
        // well.
        name->textSources = { &mpegh.instanceNameChanged };
        name->setup = [&pages, &mpegh](KZ::GUITextField& field) {
            setFieldLook(field, juce::Justification::centred);
            field.editingEnded.connect(&pages.editor, [&pages, &mpegh, &field] {
                const auto typed = field.getLastCommittedText();
                // Leaving the field without a change sends nothing and does not mark the state as
                // changed.
                if (typed == mpegh.getInstanceName())
                    return;
                // The program answers with the name it accepts, through the text source.
                mpegh.setInstanceName(typed);
                pages.processor.markStateChanged();
            });
        };
    }
}
