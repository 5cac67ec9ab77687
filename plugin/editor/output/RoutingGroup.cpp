/*
 * Gives the routing group its behaviour. buildRoutingGroup appends the plain records, looks them
 * up by id and stores set-up functions and callbacks in them, which later act on the speaker
 * setup, the preset dialogs and the reverb engine. Channel count edits, from the text field or the
 * add and remove buttons, all go through SpeakerSetup::setChannelCount. The Spatial Grid choice
 * bypasses the speaker setup and is written to the engine under the audio lock.
 */
#include "framework/core/PresetHandler.h"
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/output/OutputGroups.h"
#include "plugin/editor/output/OutputGroupsDescription.h"
#include "plugin/editor/output/OutputRecords.h"
#include "plugin/editor/output/SpeakerSetup.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/editor/widgets/ReverbDisplayTabs.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

using namespace OutputRecords;
using KZ::DescriptionBuilding::findRecord;

// Callbacks stored here can run long after the function has returned, so the editor, the processor
// and the page context must outlive them. A record that findRecord does not find is skipped and
// the others are still set up.
void buildRoutingGroup(KZ::GUIDescription& description, MainPageContext& pages)
{
    // Has to come first: the lookups below search the records that this call adds.
    OutputGroupsDescription::appendRoutingGroup(description);
    // Read once and copied into the callbacks, so a later change of pages.speakerSetup does not
    // reach them. It may be null, which is why each callback checks it before use.
    auto* speakers = pages.speakerSetup;
    auto& processor = pages.processor;
    // This and the references next to it name objects that live outside the function, so lambdas
    // may capture them by reference and still use them after it returns.
    auto& output = processor.getOutputChannelLayoutManager();
    auto& reverb = processor.getReverbManager();

    if (auto* tab = findRecord(description.buttons, OutputGroupIds::reverbRoutingButton))
        tab->setup = [&pages, speakers](KZ::GUIButton& button) {
            // The last argument is called with a bool; on false it refreshes the channel count
            // with false, where a changed layout name below does so with true.
            ReverbDisplayTabs::setUp(button, pages, ReverbDisplayTabs::routing, OutputGroupIds::routingGroup,
                                     [speakers](bool on) {
                                         if (! on && speakers != nullptr)
                                             speakers->updateChannelCount(false);
                                     });
        };

    if (auto* name = findRecord(description.labels, OutputGroupIds::speakersetupSelectorTextLabel))
    {
        // The label takes its first text from the record when it is made.
        name->lines = { outputLayoutName(output) };
        // Copied before setup is overwritten, so that a set-up already in the record still runs,
        // ahead of the new one.
        const auto previous = name->setup;
        name->setup = [previous, &output, speakers](KZ::GUILabel& label) {
            if (previous)
                previous(label);
            // From here on the label follows the layout's signals, and each change of name also
            // updates the channel count.
            followOutputLayoutName(label, output, [speakers] {
                if (speakers != nullptr)
                    speakers->updateChannelCount(true);
            });
        };
    }
    if (auto* chevron = findRecord(description.images, OutputGroupIds::speakersetupSelectorImage))
        chevron->setup = drawChevron;

    if (auto* selector = findRecord(description.buttons, OutputGroupIds::speakerSetupSelectorButton))
        selector->setup = [speakers, &pages](KZ::GUIButton& button) {
            setUpSelectorButton(button, false);
            button.setHint({ -30, -30, 230, 40 }, "hlabels",
                           { "Load a saved speaker layout as the", "output format to render to." }, {});
            // The menu context is fetched at each click and not stored at set-up, so it reflects
            // the state at that moment. The button is held by reference for placing the menu and
            // must still exist when clicked.
            button.clicked.connect(&pages.editor, [speakers, &button](const juce::MouseEvent&) {
                if (speakers != nullptr)
                    PresetWidget::showPresetListMenu(speakers->themedPresetMenu(), &button.getInnerButton());
            });
        };

    // One row for each button that hands the preset menu context to a PresetWidget function. A
    // plain function pointer is enough as the three actions share one signature and need no
    // captured state.
    struct FileButton
    {
        const char* id;
        juce::Rectangle<int> hint;
        std::vector<juce::String> lines;
        void (*action)(const PresetMenuContext&);
    };
    const FileButton fileButtons[] = {
        { OutputGroupIds::speakersetupSaveButton,
          { -30, -10, 250, 20 },
          { "Save the current speaker layout to a file." },
          &PresetWidget::showSavePresetDialog },
        { OutputGroupIds::speakersetupLoadButton,
          { -30, -10, 300, 20 },
          { "Load a speaker layout from disk as output format." },
          &PresetWidget::showLoadPresetDialog },
        { OutputGroupIds::speakersetupOpenfolderButton,
          { -30, -30, 280, 40 },
          { "Opens the folder where the factory presets", "are located on disk in the Explorer or Finder." },
          &PresetWidget::revealPresetFolder },
    };
    // Each lambda takes its own copy of f, because the table is a local array that is gone once
    // this function returns. The click handler copies it again for the same reason: it outlives
    // the set-up call.
    for (const auto& f : fileButtons)
        if (auto* record = findRecord(description.buttons, f.id))
            record->setup = [f, speakers, &pages](KZ::GUIButton& button) {
                button.triggerOnMouseUp();
                button.setHint(f.hint, "hlabels", f.lines, {});
                button.clicked.connect(&pages.editor, [f, speakers](const juce::MouseEvent&) {
                    if (speakers != nullptr)
                        f.action(speakers->themedPresetMenu());
                });
            };

    if (auto* count = findRecord(description.textFields, OutputGroupIds::speakersetupChannelamountTextField))
        count->setup = [speakers, &pages](KZ::GUITextField& field) {
            setFieldLook(field, juce::Justification::centredRight);
            // Runs when editing ends, not on each keystroke: the committed text is parsed to a
            // number and handed to the speaker setup.
            field.editingEnded.connect(&pages.editor, [speakers, &field] {
                if (speakers != nullptr)
                    speakers->setChannelCount(SpeakerSetup::parseChannelCount(field.getLastCommittedText()));
            });
            // The first text is the number of speakers at the moment the field is set up, not when
            // the record was made.
            field.setText(juce::String(pages.processor.getOutputChannelLayoutManager().getSpeakers().size()));
        };

    // The add and remove buttons differ only in id, step and hint, so one set-up serves both.
    const struct
    {
        const char* id;
        int step;
        juce::Rectangle<int> hint;
        std::vector<juce::String> lines;
    } steps[] = {
        { OutputGroupIds::speakersetupAddchannelButton,
          1,
          { -30, -30, 280, 40 },
          { "Add a channel to the current speaker layout.",
            "The maximum number of speakers is " + juce::String(SpeakerSetup::maxChannels) + "." } },
        { OutputGroupIds::speakersetupRemovechannelButton,
          -1,
          { -30, -10, 300, 20 },
          { "Delete a channel from the current speaker layout." } },
    };
    for (const auto& s : steps)
        if (auto* record = findRecord(description.buttons, s.id))
            record->setup = [s, speakers, &pages](KZ::GUIButton& button) {
                button.setHint(s.hint, "hlabels", s.lines, {});
                button.clicked.connect(&pages.editor, [step = s.step, speakers](const juce::MouseEvent&) {
                    // The step is added to the row count at the time of the click: from 5 rows the
                    // buttons ask for 6 or 4. The sum is passed on without a limit being applied
                    // here.
                    if (speakers != nullptr)
                        speakers->setChannelCount(speakers->getNumRows() + step);
                });
            };

    if (auto* grid = findRecord(description.comboBoxes, OutputGroupIds::modeSpatialgridComboBox))
    {
        auto& engine = reverb.getEngine();
        // Turns the stored parameter into a list index: 0.0 gives 0.1 and so 0, 2.0 gives 1.1 and
        // so 1. The added 0.1 keeps a value slightly under 2, such as 1.9 (1.05), on index 1
        // despite the cast cutting off decimals. NaN and infinity are caught first, as casting
        // them to int is undefined; they select index 0.
        grid->selectedIndex = [&engine] {
            const double value = engine.getRoomParameter(OutputChannelLayoutManager::spatialGridParameter);
            return std::isfinite(value) ? std::clamp(static_cast<int>(value * 0.5 + 0.1), 0, 1) : 0;
        };
        // The inverse of selectedIndex: index 0 writes 0.0 and index 1 writes 2.0, so the box
        // reads back the entry that was picked. The two must be changed together.
        grid->onSelect = [&engine, &processor](int index) {
            {
                // The inner block holds the audio kernel's lock just for the write and releases it
                // before markStateChanged, which therefore runs without it.
                const std::lock_guard<std::mutex> lock(processor.getAudioKernel()->getLock());
                engine.setRoomParameter(OutputChannelLayoutManager::spatialGridParameter, index > 0 ? 2.0 : 0.0);
            }
            processor.markStateChanged();
        };
        grid->setup = [](KZ::GUIComboBox& box) {
            // The piece with the non-ASCII character goes through CharPointer_UTF8, since
            // juce::String expects a plain char literal to be ASCII.
            box.setHint({ -130, -190, 330, 180 }, "hlabels",
                        { "The reverb is first rendered to a", "virtual speaker setup (Spatial Grid) and then",
                          "that grid is rendered to the selected output format.",
                          "With Half Sphere all virtual speakers are arranged",
                          "on the upper hemisphere creating an optimal",
                          "density for most speaker layouts since most of them",
                          juce::String("don't have speakers below 0") + juce::String(juce::CharPointer_UTF8("\xc2\xb0"))
                              + " elevation.",
                          "With Full Sphere all virtual speakers are arranged",
                          "equally around the listener which is essential for",
                          "direct binaural reproduction with sound coming from",
                          "all possible directions. See also Binaural button hint." },
                        {});
        };
    }
}
