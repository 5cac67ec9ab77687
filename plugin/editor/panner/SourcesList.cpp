/*
 * Fills and drives the list of sources, acting as the model of a list box that it looks up by
 * element id. Changes in the sources and panner models lead to a content update, and the list then
 * has row elements built once by id and refreshed with the source they stand for. Refreshing
 * records which row an element shows, and the buttons and meter look that record up when they run,
 * so a row element can serve another source without being rebuilt. Clicks go back into the models
 * or, in automation write mode, to the parameter behind the selected lane. The geometry at the end
 * fits one bar and one overload mark per object into a fixed strip of the row.
 */
#include "plugin/editor/panner/SourcesList.h"

#include "framework/core/AudioParameter.h"
#include "framework/core/PluginStateHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIColourOverlay.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUIMetering.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/SourcesListPictures.h"
#include "plugin/editor/panner/SourcesView.h"
#include "plugin/editor/sources/SourceSetupDialog.h"
#include "plugin/editor/sources/SourcesSetup.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourceDefaults.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <cmath>

namespace
{
using Anchors = std::vector<const KZ::AlignerReference*>;
using Rect = juce::Rectangle<int>;
namespace Pictures = SourcesListPictures;

// Gives 0 when the row is not among the anchors, so a layout can run without a row to measure.
int rowWidth(const Anchors& anchors)
{
    return ! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds().getWidth() : 0;
}

// Every row element is the row's child and reads the row's width alone.
template <typename Record>
Record rowChild(const juce::String& rowId, const char* suffix, int depth, std::function<Rect(int width)> place)
{
    Record record;
    record.id = rowId + suffix;
    record.parent = rowId;
    // The row is the only reference, which is why rowWidth() may take the front anchor as the row
    // itself.
    record.references = { rowId };
    record.depth = depth;
    // The part index is dropped here: a child with one rectangle needs none. An element with
    // several parts has to replace this layout, as the meter does.
    record.layout = [place = std::move(place)](int, const Anchors& anchors) { return place(rowWidth(anchors)); };
    return record;
}

KZ::StringItem guiCut(const Pictures::Piece& piece, int frameStrip) { return { "gui", piece.region, frameStrip }; }

const Pictures::Piece* const backgrounds[] = { &Pictures::background1, &Pictures::background2, &Pictures::background3 };
} // namespace

SourcesList::SourcesList(MainPageContext& context) : pages(context)
{
    auto& sources = pages.processor.getSourcesManager();
    auto& panner = pages.processor.getPannerManager();
    // Routing, mute and solo; the selection; display flags, positioning mode and colours.
    sources.sourcesChanged.connect(this, [this] { refreshList(); });
    panner.selectionChanged.connect(this, [this] { refreshList(); });
    panner.displayChanged.connect(this, [this] { refreshList(); });
    // Sources come and go through the dialogs and the add button alike.
    sources.sourceAdded.connect(this, [this](int, int, bool) { refreshList(); });
    sources.sourceRemoved.connect(this, [this](int) { refreshList(); });
    sources.objectsChanged.connect(this, [this](bool, int) { refreshList(); });
    if (auto* setup = pages.sourcesSetup)
    {
        // The batch dialog ends the automation write mode as it opens.
        setup->opening.connect(this, [this] {
            if (pages.sourcesView != nullptr)
                pages.sourcesView->setAutomationMode(false);
        });
        setup->sourceObjectsChanged.connect(this, [this](int source) { refreshSourceObjects(source); });
    }
    // If the list does not exist yet, nothing is attached, and refreshList() and followModels()
    // then do nothing, since both test that the list's model is this object.
    if (auto* list = findList())
        list->setModel(this);
}

SourcesList::~SourcesList()
{
    // Detaches only while this object is still the model, so a model set by someone else in the
    // meantime stays in place.
    if (auto* list = findList(); list != nullptr && list->getModel() == this)
        list->setModel(nullptr);
}

// Searched for on each call and never kept, so no pointer can outlive the element; callers must
// allow for null.
KZ::GUIListBox* SourcesList::findList() const { return pages.editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList); }

void SourcesList::refreshList()
{
    // A restore's changes wait for the editor's one rebuild after it: the audio is held meanwhile.
    if (pages.processor.getStateHandler().isRestoring())
        return;
    if (auto* list = findList(); list != nullptr && list->getModel() == this)
        list->updateContent();
}

// Takes one of two paths, never both: an open dialog refreshes the count and the rows with it,
// otherwise the list is updated directly.
void SourcesList::refreshSourceObjects(int source)
{
    // The dialog's own refresh brings the rows along.
    if (auto* dialog = pages.sourceSetupDialog; dialog != nullptr && dialog->isOpen())
        dialog->refreshObjectCount(source);
    else
        refreshList();
}

// Gives -1 for an element that refreshRow() has not reached yet. Callbacks can run between
// creation and the first refresh, so those that act on a source have to test for it.
int SourcesList::rowShownBy(const juce::String& rowElementId) const
{
    const auto found = shownRows.find(rowElementId);
    return found != shownRows.end() ? found->second : -1;
}

int SourcesList::getNumRows() { return pages.processor.getSourcesManager().getNumSources(); }

// A source with only some of its objects selected does not count as selected here, though
// setRowSelected() can still deselect it.
bool SourcesList::isRowSelected(int row) { return pages.processor.getPannerManager().isSourceFullySelected(row); }

// A row is selectable only if its positioning kind matches the panner's current mode, and no row
// is while automation write mode is on. refreshRow() and refreshNameAndColour() dim rows by the
// same answer.
bool SourcesList::canSelectRow(int row)
{
    auto& sources = pages.processor.getSourcesManager();
    if (row < 0 || row >= sources.getNumSources())
        return false;
    const bool automation = pages.sourcesView != nullptr && pages.sourcesView->isAutomationMode();
    return ! automation
           && sources.isSourceSphericalPositioning(row) == pages.processor.getPannerManager().isListenerRelated();
}

void SourcesList::setRowSelected(int row, bool selected)
{
    auto& panner = pages.processor.getPannerManager();
    if (! selected)
    {
        // Also catches a partly selected source: if only object 2 of source 3 is selected, the row
        // does not show as selected, yet deselecting it must still drop that object. With nothing
        // of the source selected, the panner is not called.
        if (panner.isSourceFullySelected(row) || std::any_of(panner.getSelection().begin(), panner.getSelection().end(),
                                                             [row](const auto& e) { return e.source == row; }))
            panner.deselectSource(row, true);
        return;
    }
    // Row -1 passes on purpose of the range: it is the source number the listener goes by.
    // Anything lower, or past the last source, is ignored.
    if (row < -1 || row >= getNumRows())
        return;
    // The listener leaves the selection when a source joins it.
    panner.selectSource(row);
}

// Row content ------------------------------------------------------------------------

void SourcesList::createRowContent(int, const KZ::ElementDescription& rowDescription, int z)
{
    auto& editor = pages.editor;
    // Child ids are this id plus a suffix, and refreshRow() finds the children again by the same
    // sums, so a suffix must be changed in both places. The callbacks below copy the id and not a
    // row number, because the number can change while the elements stay.
    const juce::String rowId = rowDescription.id;

    const auto image = [&](const Pictures::Piece& piece, int depth, std::function<Rect(int)> place) {
        auto record = rowChild<KZ::ImageDescription>(rowId, piece.name, depth, std::move(place));
        record.textures = { guiCut(piece, 0) };
        record.placement = juce::RectanglePlacement::stretchToFit;
        editor.createElementAndLayout<KZ::GUIImage>(record);
    };
    // The three pieces join without a gap: at a row width of 220 the first covers x 4 to 204, and
    // the other two cover 204 to 209, stacked 60 and 20 high to match its 80.
    image(Pictures::background1, z, [](int w) { return Rect(4, 0, w - 20, 80); });
    image(Pictures::background2, z, [](int w) { return Rect(w - 16, 0, 5, 60); });
    image(Pictures::background3, z, [](int w) { return Rect(w - 16, 60, 5, 20); });

    auto colour = rowChild<KZ::ColourOverlayDescription>(rowId, "colour", z, [](int) { return Rect(0, 0, 2, 80); });
    colour.resourceName = "painter";
    editor.createElementAndLayout<KZ::GUIColourOverlay>(colour);

    image(Pictures::nameOverlay, z + 1, [](int) { return Rect(7, 5, 189, 20); });

    auto name = rowChild<KZ::LabelDescription>(rowId, "sourcename", z + 5, [](int) { return Rect(11, 5, 181, 20); });
    name.textures = { { "blabels", { 0, 0, 362, 40 }, 0 } };
    name.lines = { "" };
    name.textColour = KZ::Palette::accent;
    name.setup = [](KZ::GUILabel& label) { label.setJustification(juce::Justification::centredLeft); };
    editor.createElementAndLayout<KZ::GUILabel>(name);

    auto& sources = pages.processor.getSourcesManager();
    auto& panner = pages.processor.getPannerManager();
    const auto button = [&](const Pictures::Piece& piece, bool toggles, Rect place, Rect hintArea,
                            std::vector<juce::String> hint, std::function<void(KZ::GUIButton&)> setup) {
        auto record = rowChild<KZ::ButtonDescription>(rowId, piece.name, z + 5, [place](int) { return place; });
        record.textures = { guiCut(piece, 1) };
        record.toggles = toggles;
        record.frameCount = 1;
        // The hint is set before the caller's own setup, and both are held by value because this
        // lambda outlives the call that builds the row.
        record.setup = [hintArea, hint = std::move(hint), setup = std::move(setup)](KZ::GUIButton& b) {
            b.setHint(hintArea, "hlabels", hint, {});
            setup(b);
        };
        editor.createElementAndLayout<KZ::GUIButton>(record);
    };
    // Asked afresh at each call, since the mode can change while the row's elements stand.
    const auto automation = [this] { return pages.sourcesView != nullptr && pages.sourcesView->isAutomationMode(); };

    // Hide and view-only: the panner's display flags; neither takes clicks in automation write mode.
    const auto displayButton = [&](const Pictures::Piece& piece, Rect place, Rect hintArea, std::vector<juce::String> hint,
                                   bool viewOnly) {
        button(piece, true, place, hintArea, std::move(hint), [this, rowId, &panner, automation, viewOnly](KZ::GUIButton& b) {
            // Does two jobs: it returns the state to show and, on the way, switches clicks on or
            // off for the current mode.
            b.setStateCallback([this, rowId, &panner, &b, automation, viewOnly] {
                b.setInteractive(! automation());
                const auto flags = panner.getSourceVisibility(rowShownBy(rowId));
                return viewOnly ? flags.second : flags.first;
            });
            b.toggledByClick.connect(this, [this, rowId, &panner, automation, viewOnly](bool on, const juce::MouseEvent&) {
                const int row = rowShownBy(rowId);
                // Tested again at the click, as the mode may have changed since the state callback
                // last set the interactivity.
                if (row < 0 || automation())
                    return;
                if (viewOnly)
                    panner.setSourceVisualSolo(row, on);
                else
                    panner.setSourceHidden(row, on);
            });
        });
    };
    displayButton(Pictures::hide, { 103, 30, 45, 20 }, { -60, -30, 140, 40 },
                  { "Hide all objects of this", "source in the panner." }, false);
    displayButton(Pictures::viewOnly, { 151, 30, 45, 20 }, { -110, -50, 170, 60 },
                  { "Hide the objects of all", "other sources except this", "one. Like a visual solo." }, true);

    const auto switchButton = [&](const Pictures::Piece& piece, bool solo, Rect place, Rect hintArea,
                                  std::vector<juce::String> hint) {
        button(piece, true, place, hintArea, std::move(hint), [this, rowId, solo, &sources](KZ::GUIButton& b) {
            // Serves both as the parameter id matched against the selected lane and as the id
            // handed to the automation menu.
            const juce::String id = solo ? "solo" : "mute";
            b.setStateCallback([this, rowId, solo, id, &sources, &b] {
                const int row = rowShownBy(rowId);
                // Set before the range test, so interactivity is brought up to date even when the
                // element shows no valid source.
                b.setInteractive(acceptsSwitchClicks(row, id));
                if (row < 0 || row >= sources.getNumSources())
                    return false;
                // A solo elsewhere mutes this source too, without touching its own switch.
                return solo ? sources.isSourceSoloed(row)
                            : sources.isSourceMuted(row) || (sources.anySourceToggleOn() && ! sources.isSourceSoloed(row));
            });
            b.toggledByClick.connect(this, [this, rowId, solo](bool on, const juce::MouseEvent& event) {
                toggleSwitch(rowShownBy(rowId), solo, on, event);
            });
            // After the press's own action: the switches of all sources go on a lane.
            b.mousePressed.connect(this, [this, id](const juce::MouseEvent& event) {
                if (event.mods.isAltDown() && pages.automationMenu != nullptr)
                    pages.automationMenu->requestParameterAutomation(id, true);
            });
        });
    };
    switchButton(Pictures::mute, false, { 7, 30, 45, 20 }, { 0, -30, 140, 40 },
                 { "Mute the source with", "all its objects." });
    switchButton(Pictures::solo, true, { 55, 30, 45, 20 }, { -30, -30, 140, 40 },
                 { "Solo the source with", "all its objects." });

    button(Pictures::setup, false, { 7, 55, 25, 20 }, { 0, -30, 170, 40 },
           { "Open the setup window", "for configuring the source." },
           [this, rowId](KZ::GUIButton& b) {
               b.triggerOnMouseUp();
               b.clicked.connect(this, [this, rowId](const juce::MouseEvent&) {
                   const int row = rowShownBy(rowId);
                   if (row >= 0 && pages.sourceSetupDialog != nullptr)
                       pages.sourceSetupDialog->show(row);
               });
           });

    // No placing function is given, so the layout made by rowChild() must not run; it is replaced
    // below before the element is created.
    auto meter = rowChild<KZ::MeteringDescription>(rowId, "metering", z + 6, nullptr);
    const juce::String meterId = meter.id;
    meter.layout = [&editor, meterId](int part, const Anchors&) {
        // The meter is looked up by id because its layout depends on its own number of bars. Until
        // it can be found the count is 0, and meterPart() answers with the whole strip.
        auto* self = editor.find<KZ::GUIMetering>(meterId);
        const int n = self != nullptr ? static_cast<int>(self->getMeters().size()) : 0;
        // Set while laying out, so the direction in which the bars fill changes together with
        // their geometry when the object count changes.
        if (self != nullptr)
            self->horizontalBars = meterBarsLieAcross(n);
        return meterPart(n, part);
    };
    meter.barElementName = "metering";
    meter.indicatorElementName = "painter";
    // An element without a valid source reports no meters, which also keeps the level callback
    // from having objects to ask about.
    meter.getMeterCount = [this, rowId, &sources] {
        const int row = rowShownBy(rowId);
        return row >= 0 && row < sources.getNumSources() ? sources.getNumObjects(row) : 0;
    };
    meter.getLevel = [this, rowId, &sources](int object) {
        const auto [read, peak] = sources.readObjectPeak(rowShownBy(rowId), object);
        // A peak already shown counts as silence.
        return read ? 0.0f : meterLevel(peak);
    };
    meter.setup = [](KZ::GUIMetering& m) {
        m.paintFunction = [](juce::Graphics& g, KZ::GUIMetering& self) {
            if (self.isDrawnByOpenGL())
                return;
            const int n = static_cast<int>(self.getMeters().size());
            // meterPart() works in row coordinates, while painting starts at the meter's own
            // corner. Taking off the origin (35, 55) moves a single object's bar from (35, 61) to
            // (0, 6).
            const auto origin = meterPart(n, 0).getPosition();
            for (int c = 0; c < n; ++c)
            {
                const auto bar = meterPart(n, 2 * c + 1) - origin;
                const auto& state = self.getMeters()[static_cast<size_t>(c)];
                g.setColour(KZ::Palette::raised);
                g.fillRect(bar);
                g.setColour(KZ::Palette::accent);
                if (self.horizontalBars)
                    g.fillRect(bar.withWidth(juce::roundToInt(static_cast<float>(bar.getWidth()) * state.level)));
                else
                {
                    // Upright bars fill from the bottom: at height 14 and level 0.5, 7 pixels are
                    // lit, and moving only the top edge keeps the base in place.
                    const int lit = juce::roundToInt(static_cast<float>(bar.getHeight()) * state.level);
                    g.fillRect(bar.withTop(bar.getBottom() - lit));
                }
                g.setColour(state.over ? juce::Colours::red : KZ::Palette::raised);
                g.fillRect(meterPart(n, 2 * c + 2) - origin);
            }
        };
    };
    editor.createElementAndLayout<KZ::GUIMetering>(meter);
}

void SourcesList::refreshRow(int row, const KZ::ElementDescription& rowDescription)
{
    const auto& rowId = rowDescription.id;
    // Has to come first: the button and meter callbacks find their source through this entry.
    shownRows[rowId] = row;
    const bool selectable = canSelectRow(row);
    // Three steps: 0.125 for a row that cannot be selected, even if its source is, then 1.0 for a
    // selected and 0.5 for an unselected one.
    const float alpha = ! selectable ? 0.125f : isRowSelected(row) ? 1.0f : 0.5f;
    for (const auto* piece : backgrounds)
        if (auto* image = pages.editor.find<KZ::GUIImage>(rowId + piece->name))
            image->setAlpha(alpha);
    // Forgets what was last written, because the element may now show another source; the next
    // call then compares against a blank entry.
    shownContent.erase(rowId);
    refreshNameAndColour(row, rowId);
}

void SourcesList::refreshNameAndColour(int row, const juce::String& rowId)
{
    auto& sources = pages.processor.getSourcesManager();
    if (row < 0 || row >= sources.getNumSources())
        return;
    // Holds the last name and colour written to this element, so frequent calls from
    // followModels() touch the elements only on a change. An entry is updated only once its
    // element was found, so a missing one is tried again next time.
    auto& shown = shownContent[rowId];
    const auto name = SourceDefaults::shownName(sources, row);
    if (name != shown.name)
        if (auto* label = pages.editor.find<KZ::GUILabel>(rowId + "sourcename"))
        {
            label->setText({ name }, true);
            shown.name = name;
        }
    // Dimmed with its row while the row cannot be selected.
    const auto colour = sources.getSourceColour(row).withAlpha(static_cast<juce::uint8>(canSelectRow(row) ? 255 : 77));
    if (colour.getARGB() != shown.colour)
        if (auto* overlay = pages.editor.find<KZ::GUIColourOverlay>(rowId + "colour"))
        {
            overlay->setColour(colour);
            shown.colour = colour.getARGB();
        }
}

// Picks up name and colour changes by comparing, without rebuilding rows. It does nothing while
// the list is hidden or has another model.
void SourcesList::followModels()
{
    auto* list = findList();
    if (list == nullptr || list->getModel() != this || ! list->isVisible())
        return;
    // An entry can be left over from a row the element no longer shows, so the list is asked
    // whether this id still stands for that row; otherwise an old name could overwrite the current
    // one.
    for (const auto& [rowId, row] : shownRows)
        if (row >= 0 && list->getRowElementId(row) == rowId)
            refreshNameAndColour(row, rowId);
}

// Mute and solo ------------------------------------------------------------------------

bool SourcesList::acceptsSwitchClicks(int row, const juce::String& id) const
{
    auto* view = pages.sourcesView;
    if (view == nullptr || ! view->isAutomationMode())
        return true;
    // In automation write mode only the switch the chosen lane records takes clicks.
    const int lane = view->getSelectedLane();
    // With no lane selected, no switch takes clicks in this mode.
    return lane >= 0 && row >= 0 && view->laneContainsSourceParameter(lane, row, id);
}

// True means the click is used up, not that a value was written: it is also returned when the lane
// has no usable parameter. False means there is no write mode or no selected lane.
bool SourcesList::writeSwitchToLane(bool on)
{
    auto* view = pages.sourcesView;
    if (view == nullptr || ! view->isAutomationMode() || view->getSelectedLane() < 0)
        return false;
    const int index = pages.processor.getAutomationManager().getLaneStart(view->getSelectedLane());
    const auto& parameters = pages.editor.getProcessorCommons().getParameters();
    if (index < 0 || index >= parameters.size())
        return true;
    // The switch becomes a full-range value, 1 for on and 0 for off; a parameter of another class
    // is passed over.
    if (auto* host = dynamic_cast<KZ::AudioParameter*>(parameters[index]))
        host->setValueNotifying(on ? 1.0f : 0.0f, true, true, false);
    return true;
}

void SourcesList::toggleSwitch(int row, bool solo, bool on, const juce::MouseEvent& event)
{
    auto& sources = pages.processor.getSourcesManager();
    if (row < 0 || row >= sources.getNumSources())
        return;
    const bool automation = pages.sourcesView != nullptr && pages.sourcesView->isAutomationMode();
    // The lane carries the change; the source's own switch stays as it is.
    if (writeSwitchToLane(on))
        return;
    // Reached in write mode only when no lane is selected. The click is dropped here so that it
    // cannot change the models.
    if (automation)
        return;
    // With Alt held, the row and the new state play no part: a reset call chosen by the button
    // kind replaces the change to this one source.
    if (event.mods.isAltDown())
    {
        if (solo)
            sources.resetSourceSwitchA();
        else
            sources.resetSourceSwitchB();
    }
    else if (solo)
        sources.setSourceSolo(row, on);
    else
        sources.setSourceMute(row, on);
    // Only direct changes to the sources get here; clicks that went to a lane or were dropped have
    // returned already.
    pages.processor.markStateChanged();
}

// Meter geometry ---------------------------------------------------------------------------

float SourcesList::meterLevel(float peak)
{
    // Zero, negative and non-finite peaks become a tiny positive value, so the logarithm below
    // stays finite and such a peak ends at level 0.
    const float p = std::isfinite(peak) ? std::max(peak, 0.000001f) : 0.000001f;
    // Maps -60 dB to 0 and 0 dB to 1. A peak of 0.1 is -20 dB, which gives 0.667 here and about
    // 0.44 once squared; squaring draws quiet signals shorter.
    const float f = std::max(20.0f * std::log10(p), -60.0f) / 60.0f + 1.0f;
    return f * f;
}

// Part 0 is the whole strip; after it, parts come in pairs, the bar of object c at 2c + 1 and its
// overload mark at 2c + 2. Part 5 is thus the bar of object 2 and part 6 its mark. The painting
// code relies on this numbering.
Rect SourcesList::meterPart(int n, int part)
{
    if (part <= 0 || n <= 0)
        return { 35, 55, 161, 20 };
    const int c = (part - 1) / 2;
    const bool bar = (part % 2) == 1;
    if (n <= 9)
    {
        // Lying bars, one pixel apart and at most 9 thick. Two objects get 9 pixels each, at y 56
        // and 66, ending at 75 where the strip ends; nine objects get 1 pixel each, from y 57 to
        // 73.
        const int t = std::min((21 - n) / n, 9);
        const int y = c * (t + 1) + (22 - n * (t + 1)) / 2 + 55;
        return bar ? Rect(35, y, 156, t) : Rect(194, y, 2, t);
    }
    if (n <= 80)
    {
        // At least a pixel wide: 80 objects would otherwise get bars of no width.
        const int t = std::max(1, (159 - n) / n);
        // Upright bars with a one-pixel gap, centred. Ten objects are 14 wide and start at x 40,
        // the last ending at 189; 80 objects are 1 wide and run from 35 to 194.
        const int x = c * (t + 1) + (160 - n * (t + 1)) / 2 + 35;
        return bar ? Rect(x, 60, t, 14) : Rect(x, 55, t, 2);
    }
    if (n <= 161)
    {
        // No room is left for gaps, so the one-pixel bars touch: 161 objects fill x 35 to 196, the
        // full width of the strip.
        const int x = c + (162 - n) / 2 + 35;
        return bar ? Rect(x, 60, 1, 14) : Rect(x, 55, 1, 2);
    }
    // Two rows; an odd count gives the upper row the extra object, so no two bars share a place.
    const int m = (n + 1) / 2;
    // With 163 objects m is 82, so objects 0 to 81 lie in the upper row and 82 to 162 in the
    // lower, where c % m starts again at 0.
    const bool upper = c < m;
    const int x = (c % m) + (162 - m) / 2 + 39;
    return bar ? Rect(x, upper ? 57 : 67, 1, 7) : Rect(x, upper ? 55 : 65, 1, 1);
}
