/*
 * Shows a window with a knob, a name and a value field for each host parameter of one automation
 * lane. The constructor notes the lane's first slot and row count and builds the columns from
 * them; laneStillFits later compares the live lane with these numbers. Knobs read directly from
 * the parameter but write through the automation manager, and only while the lane still fits. A
 * lane change that breaks the fit closes the window. The shared alive flag tells callbacks that
 * outlast the dialog that it is gone.
 */
#include "plugin/editor/automation/AutomationValueDialog.h"

#include "framework/core/AudioParameter.h"
#include "framework/gui/ControlAttachment.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
using WidgetDialogs::fixed;
using Rect = juce::Rectangle<int>;
// The value fields' ground, as the toolkit's other fields.
const juce::Colour fieldColour { 0x80232c32 };
const juce::Colour trackColour = KZ::Palette::raised;
const juce::Colour valueColour = KZ::Palette::accent;

// Draws a thin ring over three quarters of a circle, open at the bottom: first the whole track,
// then the value part on top. The area leaves a margin of 2 inside the 90 by 90 knob set in
// addColumn.
void paintKnob(juce::Graphics& g, float proportion)
{
    const juce::Rectangle<float> area(2.0f, 2.0f, 86.0f, 86.0f);
    constexpr float start = -juce::MathConstants<float>::pi * 0.75f;
    juce::Path track;
    track.addPieSegment(area, start, -start, 0.92f);
    g.setColour(trackColour);
    g.fillPath(track);
    const float p = juce::jlimit(0.0f, 1.0f, proportion);
    juce::Path value;
    // Angles run clockwise from the top. Proportion 0 ends at the start angle and draws nothing,
    // 0.5 ends at the top, and 1 ends at 0.75 pi, where the track ends.
    value.addPieSegment(area, start, (p * 1.5f - 0.75f) * juce::MathConstants<float>::pi, 0.92f);
    g.setColour(valueColour);
    g.fillPath(value);
}
} // namespace

// The lane index is tested before the manager is asked about the lane. A lane that passes has all
// its slots in range: start 5 with 3 rows uses slots 5 to 7 and needs numHostSlots to be at least
// 8.
bool AutomationValueDialog::canShow(const AutomationManager& automation, int lane)
{
    if (lane < 0 || lane >= automation.getNumLanes())
        return false;
    const int start = automation.getLaneStart(lane);
    const int n = automation.getLaneRowCount(lane);
    return start >= 0 && n >= 1 && n <= maxColumns && start + n <= AutomationManager::numHostSlots;
}

// Gives the left edge of a column 100 wide. One column starts at 220, two at 140 and 300, three at
// 60, 220 and 380.
int AutomationValueDialog::columnX(int columns, int column)
{
    // Centred on x = 270, 160 apart.
    return 220 - 80 * (juce::jlimit(1, maxColumns, columns) - 1) + 160 * column;
}

// The match is case-sensitive, so "olum" finds both "Volume" and "volume", while "Posit" needs its
// capital. A name containing both gets 2 decimals.
int AutomationValueDialog::decimalsFor(const juce::String& groupName)
{
    if (groupName.contains("Posit"))
        return 2;
    return groupName.contains("olum") ? 1 : 0;
}

AutomationValueDialog::AutomationValueDialog(MainPageContext& context, int lane)
    : pages(context), laneIndex(lane), firstSlot(context.processor.getAutomationManager().getLaneStart(lane)),
      rows(context.processor.getAutomationManager().getLaneRowCount(lane))
{
    auto& editor = pages.editor;
    auto* window = WidgetDialogs::open(editor, windowId, { 540, 280 }, juce::Colour(0xf2090b0d),
                                       "Parameter Automation Adjustment");
    if (window != nullptr)
        window->onClose.connect(this, [this] {
            // Keep this call last, since the receiver gets the dialog's pointer and may destroy
            // the dialog.
            if (closed)
                closed(this);
        });

    KZ::LabelDescription title;
    title.id = "label_automView_title";
    title.parent = windowId;
    title.layout = fixed({ 20, 20, 500, 60 });
    title.lines = { "Adjust here the values of the selected automation parameter(s).",
                    "Usually this is only necessary when automating several parameters",
                    "or objects and for some reason the values in the host are off." };
    title.textColour = juce::Colour(0xff4891b6);
    title.setup = [&editor](KZ::GUILabel& l) {
        l.setFont(editor.font.withHeight(14.0f));
        l.setJustification(juce::Justification::centred);
    };
    editor.createElementAndLayout<KZ::GUILabel>(title);

    // For a lane that cannot be shown the window holds only the title, and addColumn never sees a
    // slot out of range.
    if (canShow(pages.processor.getAutomationManager(), laneIndex))
        for (int j = 0; j < rows; ++j)
            addColumn(j, rows, firstSlot);

    // A state restore can rebuild the lanes under the open dialog.
    pages.processor.getAutomationManager().lanesChanged.connect(this, [this] {
        // Changes that leave this lane's start and row count alone keep the dialog open.
        if (! laneStillFits())
            close();
    });
}

AutomationValueDialog::~AutomationValueDialog()
{
    *alive = false;
    // The flag is cleared first, so a knob write or a queued close that comes later does nothing.
    // The window may already be gone, for instance when its own closing led here.
    if (! pages.editor.isClosed() && pages.editor.findElement(windowId) != nullptr)
        pages.editor.removeElement(windowId, false);
}

// If a lane opened at slot 4 with 2 rows now starts at slot 2 or has 3 rows, the knobs no longer
// stand for its parameters.
bool AutomationValueDialog::laneStillFits() const
{
    const auto& automation = pages.processor.getAutomationManager();
    return canShow(automation, laneIndex) && automation.getLaneStart(laneIndex) == firstSlot
           && automation.getLaneRowCount(laneIndex) == rows;
}

void AutomationValueDialog::addColumn(int j, int columns, int slot0)
{
    auto& editor = pages.editor;
    auto& processor = pages.processor;
    // A lane slot serves directly as index into the processor's parameters. One of another type
    // leaves its column blank, and the others keep their places.
    auto* parameter = dynamic_cast<KZ::AudioParameter*>(processor.getParameters()[slot0 + j]);
    if (parameter == nullptr)
        return;
    const int x = columnX(columns, j);
    const auto column = juce::String(j);

    KZ::LabelDescription name;
    name.id = "label_automView_audioparam" + column;
    name.parent = windowId;
    name.depth = 2;
    name.layout = fixed({ x, 100, 100, 20 });
    name.lines = { parameter->getName(20) };
    name.textColour = valueColour;
    name.setup = [&editor](KZ::GUILabel& l) {
        l.setFont(editor.font.withHeight(12.0f));
        l.setJustification(juce::Justification::centred);
    };
    editor.createElementAndLayout<KZ::GUILabel>(name);

    KZ::SliderDescription knob;
    knob.id = "slider_automView_audioparam" + column;
    knob.parent = windowId;
    knob.depth = 2;
    knob.useSliderComponent = true;
    // Part 0 is the knob, any other part the value field. At x = 220 the knob spans 225 to 315,
    // centred over the field from 220 to 320. The field's rectangle must match the drawing added
    // below.
    knob.layout = [x](int part, const std::vector<const KZ::AlignerReference*>&) {
        return part == 0 ? Rect(x + 5, 130, 90, 90) : Rect(x, 230, 100, 20);
    };
    const int lane = laneIndex;
    const int decimals = decimalsFor(processor.getAutomationManager().getLaneGroupName(lane));
    knob.setup = [this, parameter, lane, j, decimals](KZ::GUISlider& slider) {
        if (auto* component = slider.getSliderComponent())
            component->customPaint = [&slider](juce::Graphics& g, KZ::GUISlider&) { paintKnob(g, slider.getProportion()); };
        // Both directions use the parameter's own conversion, so the knob's travel follows the
        // parameter's range and no scale is kept here.
        slider.setValueToProportionFunction([parameter](int, float v) { return parameter->convertToNormalised(v); });
        slider.setProportionToValueFunction([parameter](int, float p) { return parameter->convertFromNormalised(p); });
        slider.setNumberOfSteps(parameter->getNumberOfSteps());
        slider.decimals = decimals;
        // The lane's slot; the dialog may go before the knob.
        KZ::ControlBinding binding;
        binding.read = [parameter] { return parameter->getConvertedValue(); };
        // The lambda holds its own share of the flag, so it can be read after the dialog is
        // destroyed. It must be tested first, because laneStillFits already uses the dialog.
        binding.write = [this, flag = alive, lane, j](float value) {
            if (*flag && laneStillFits())
                pages.processor.getAutomationManager().setLaneValue(lane, j, value);
        };
        KZ::SliderAttachment::attach(slider, std::move(binding));
        if (auto* field = slider.getTextField())
        {
            WidgetDialogs::showOnlyText(field->textEditor, valueColour);
            field->textEditor.setJustification(juce::Justification::centred);
        }
    };
    editor.createElementAndLayout<KZ::GUISlider>(knob);

    KZ::DrawingDescription back;
    back.id = "drawing_adjsld_back" + column;
    back.parent = windowId;
    back.depth = 1;
    back.painter = "painter";
    back.layout = fixed({ x, 230, 100, 20 });
    // Painted in local coordinates, so the 100 by 20 here has to follow the size in the layout.
    back.paint = [](juce::Graphics& g) {
        g.setColour(fieldColour);
        g.fillRoundedRectangle(0.0f, 0.0f, 100.0f, 20.0f, 3.0f);
    };
    editor.createElementAndLayout<KZ::GUIDrawing>(back);
}

// The removal is queued because this is called while lanesChanged is still notifying its
// receivers, and removing the window at once could destroy the dialog in the middle of that. By
// the time it runs, the dialog or the editor may be gone, so the lambda captures only the flag and
// a SafePointer, which turns null when the editor is deleted.
void AutomationValueDialog::close()
{
    juce::Component::SafePointer<KZ::PluginEditorCommons> owner(&pages.editor);
    juce::MessageManager::callAsync([owner, flag = alive] {
        if (*flag && owner != nullptr && ! owner->isClosed())
            owner->removeElement(windowId, false);
    });
}
