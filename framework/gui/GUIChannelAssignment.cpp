/*
 * Builds and refreshes the input-to-channel grid in two separate passes. initialise creates the
 * three viewports and ties their scrolling together, layout places them and calls rebuild, and
 * rebuild replaces their contents with fresh elements whose ids end in the channel or input index.
 * The choice and the enabled state of the tick boxes are not set there: rebuild raises
 * needsRefresh and frameTick fills them in from the callbacks. Viewports and rows are looked up by
 * id when needed, so the id endings used for creation and lookup must match.
 */
#include "framework/gui/GUIChannelAssignment.h"

#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/GUITickBoxes.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"

#include <algorithm>
#include <set>

namespace KZ
{
namespace
{
const juce::Colour numberColour = Palette::accent;
const juce::Colour nameBackground = Palette::raised;
constexpr int maxNameLength = 18;
} // namespace

// The base class receives only the ElementDescription part of the record, so settings keeps the
// full copy with the grid's own callbacks and bounds rules.
GUIChannelAssignment::GUIChannelAssignment(const ChannelAssignmentDescription& record, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(record)),
      settings(record),
      self(std::make_shared<GUIChannelAssignment*>(this))
{
}

// Clearing the shared pointer's target makes a row callback that still holds a lock on it see null
// instead of a destroyed grid.
GUIChannelAssignment::~GUIChannelAssignment()
{
    *self = nullptr;
}

// Returns null both when no element has the id and when the one found is not a GUIViewport;
// callers check for it.
GUIViewport* GUIChannelAssignment::findStrip(const char* suffix) const
{
    return dynamic_cast<GUIViewport*>(editor->findElement(getId() + suffix));
}

GUIViewport* GUIChannelAssignment::getInputStrip() const { return findStrip("v1"); }
GUIViewport* GUIChannelAssignment::getChannelStrip() const { return findStrip("v2"); }
GUIViewport* GUIChannelAssignment::getTickArea() const { return findStrip("v3"); }

void GUIChannelAssignment::initialise()
{
    if (getTickArea() != nullptr)
        return; // bound again: the strips exist
    const auto layoutRule = description->layout;
    for (int part = 1; part <= 3; ++part)
    {
        ViewportDescription d;
        d.id = getId() + "v" + juce::String(part);
        d.references = description->references;
        d.parent = description->parent;
        d.depth = description->depth;
        // The index passed in is ignored and the part number goes to the rule instead, so one rule
        // places v1, v2 and v3 as 1, 2 and 3.
        d.layout = [layoutRule, part](int, const std::vector<const AlignerReference*>& anchors) {
            return layoutRule ? layoutRule(part, anchors) : juce::Rectangle<int>();
        };
        d.margins = settings.margins;
        d.trimToContent = settings.keepContentAtMargins;
        d.showHorizontalScrollBar = part == 3 && settings.horizontalScrollBar;
        d.showVerticalScrollBar = part == 3 && settings.verticalScrollBar;
        if (auto* strip = editor->createElement<GUIViewport>(d))
        {
            strip->bindElementResources();
            strip->attachToParent();
        }
    }
    // Scrolling runs one way, from v3 to the other two: a visible area starting at (120, 40) moves
    // v1 to (120, 0) and v2 to (0, 40).
    if (auto* area = getTickArea())
        area->visibleAreaMoved.connect(this, [this](const juce::Rectangle<int>& visible) {
            if (auto* channels = getChannelStrip())
                channels->setViewPosition({ 0, visible.getY() });
            if (auto* inputs = getInputStrip())
                inputs->setViewPosition({ visible.getX(), 0 });
        });
}

void GUIChannelAssignment::layout()
{
    // The strips are placed before rebuild, which lays out new elements inside them.
    for (auto* strip : { getInputStrip(), getChannelStrip(), getTickArea() })
        if (strip != nullptr)
            editor->layoutElement(*strip);
    rebuild();
    laidOut = true;
}

void GUIChannelAssignment::rebuild()
{
    const auto& s = settings;
    // All three callbacks are required; without them the present contents and counts stay as they
    // are.
    if (! s.getChannelNames || ! s.getAvailableInputs || ! s.getAssignedInputs)
        return;
    auto* inputs = getInputStrip();
    auto* channels = getChannelStrip();
    auto* area = getTickArea();
    if (inputs == nullptr || channels == nullptr || area == nullptr)
        return;
    // Elements made while the editor is still being set up would never be bound.
    if (! editor->isInitialised())
    {
        rebuildPending = true;
        return;
    }
    rebuildPending = false;

    const auto names = s.getChannelNames();
    channelCount = static_cast<int>(names.size());
    inputCount = static_cast<int>(s.getAvailableInputs().size());

    // Old contents go first because the new elements reuse the same ids. The strips themselves
    // must remain, as their ids serve as parents below.
    for (auto* strip : { inputs, area, channels })
        editor->removeElement(strip->getId(), true);

    // Callbacks hold a weak link rather than this, so a row that outlives the grid does nothing
    // when used.
    const std::weak_ptr<GUIChannelAssignment*> link = self;
    // Fixes the row or column index in a layout rule, ignoring the index the element passes. A
    // missing rule gives an empty rectangle.
    const auto placed = [](auto bounds, int index) {
        return [bounds, index](int, const std::vector<const AlignerReference*>& anchors) {
            return bounds ? bounds(index, anchors) : juce::Rectangle<int>();
        };
    };
    const auto& id = getId();
    const int depth = description->depth;
    for (int i = 0; i < channelCount; ++i)
    {
        LabelDescription number;
        number.id = id + "channelNum" + juce::String(i);
        number.parent = channels->getId();
        number.depth = depth;
        number.lines = { juce::String(i + 1) };
        number.textColour = numberColour;
        number.layout = placed(s.channelNumberBounds, i);
        number.setup = [](GUILabel& label) { label.setJustification(juce::Justification::centred); };
        editor->createElementAndLayout<GUILabel>(number);

        TextFieldDescription name;
        name.id = id + "channelName" + juce::String(i);
        name.parent = channels->getId();
        name.depth = depth;
        name.maxLength = maxNameLength;
        name.layout = placed(s.channelNameBounds, i);
        name.onTextCommitted = [link, i](const juce::String& text) {
            if (auto grid = link.lock(); grid != nullptr && *grid != nullptr)
                (*grid)->channelRenamed(i, text);
        };
        if (auto* field = editor->createElementAndLayout<GUITextField>(name))
        {
            field->textEditor.setColour(juce::TextEditor::textColourId, numberColour);
            field->textEditor.setColour(juce::TextEditor::backgroundColourId, nameBackground);
            field->textEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
            field->textEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
            // Setting the text colour affects only text added later, so text already in the editor
            // is recoloured separately.
            field->textEditor.applyColourToAllText(numberColour);
            field->setText(names[static_cast<size_t>(i)]);
        }

        TickBoxesDescription row;
        row.id = id + "tickbox" + juce::String(i);
        row.parent = area->getId();
        row.depth = depth;
        row.count = static_cast<int>(s.getAvailableInputs().size());
        row.rowValue = s.rowValue;
        const auto boxBounds = s.tickBoxBounds;
        row.layout = [boxBounds, i](int box, const std::vector<const AlignerReference*>& anchors) {
            return boxBounds ? boxBounds(i, box, anchors) : juce::Rectangle<int>();
        };
        // A click only sends the signal. The boxes of other rows change after requestRefresh or a
        // rebuild.
        row.onSelect = [link, i](int input) {
            if (auto grid = link.lock(); grid != nullptr && *grid != nullptr)
                (*grid)->inputAssigned(i, input);
        };
        editor->createElementAndLayout<GUITickBoxes>(row);
    }

    for (int j = 0; j < inputCount; ++j)
    {
        LabelDescription number;
        number.id = id + "input" + juce::String(j);
        number.parent = inputs->getId();
        number.depth = depth + 5;
        number.lines = { juce::String(j + 1) };
        number.textColour = numberColour;
        number.layout = placed(s.inputLabelBounds, j);
        const auto touch = s.setupInputLabel;
        number.setup = [touch, j](GUILabel& label) {
            label.setJustification(juce::Justification::centred);
            if (touch)
                touch(label, j);
        };
        editor->createElementAndLayout<GUILabel>(number);
    }
    // The new rows have no assignment applied yet; the next frameTick does that.
    needsRefresh = true;
}

void GUIChannelAssignment::frameTick()
{
    // Runs before the needsRefresh test, so a postponed rebuild gets its boxes filled in during
    // the same tick.
    if (rebuildPending && editor->isInitialised())
        rebuild();
    if (! needsRefresh)
        return;
    needsRefresh = false;
    const auto& s = settings;
    if (! s.getChannelNames || ! s.getAvailableInputs || ! s.getAssignedInputs)
        return;
    const auto names = s.getChannelNames();
    const auto assigned = s.getAssignedInputs();
    const std::set<int> taken(assigned.begin(), assigned.end());
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The names may have grown since the last rebuild, in which case there is no row yet for
        // the extra channels.
        auto* row = dynamic_cast<GUITickBoxes*>(editor->findElement(getId() + "tickbox" + juce::String(static_cast<int>(i))));
        if (row == nullptr)
            continue;
        // A channel beyond the assignment list has none.
        const int mine = i < assigned.size() ? assigned[i] : -1;
        const auto available = s.getAvailableInputs();
        // The input list is read afresh and may differ in length from the boxes built earlier; the
        // smaller count keeps both indices in range.
        const int boxes = std::min(static_cast<int>(available.size()), row->getNumBoxes());
        // A row's own input stays enabled although it is in taken. With assignments {2, 0} and
        // three available inputs, row 0 has boxes 1 and 2 enabled and box 0 disabled, while row 1
        // has 0 and 1 enabled.
        for (int j = 0; j < boxes; ++j)
            row->setBoxEnabled(j, available[static_cast<size_t>(j)] && (j == mine || taken.count(j) == 0));
        row->setSelected(mine);
    }
}

void GUIChannelAssignment::setInteractive(bool interactive)
{
    // Both flags are switched, so the canvas and its child components start or stop taking clicks
    // together.
    for (auto* strip : { getInputStrip(), getChannelStrip(), getTickArea() })
        if (strip != nullptr)
            strip->getCanvas().setInterceptsMouseClicks(interactive, interactive);
}

void GUIChannelAssignment::setAlpha(float alpha)
{
    const float clamped = juce::jlimit(0.0f, 1.0f, alpha);
    for (auto* strip : { getInputStrip(), getChannelStrip(), getTickArea() })
        if (strip != nullptr)
        {
            strip->getViewport().setAlpha(clamped);
            strip->getCanvas().setAlpha(clamped);
        }
}
} // namespace KZ
