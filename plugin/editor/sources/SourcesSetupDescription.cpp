/*
 * Assembles the records from which the sources dialogs are made: ids, rectangles, depths, colours,
 * texts and setup callbacks, without making an element itself. Small helpers produce a layout
 * rule, a picture button, a panel or a grid, and the builders after them combine these into the
 * main dialog, the limit notice, the assignment dialog and one list row. Records name their parent
 * and layout reference by id string, so an id changed here has to match the element it means.
 * Setup callbacks run later on the made widget, so they hold copies and nothing from the builder's
 * stack.
 */
#include "plugin/editor/sources/SourcesSetupDescription.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "plugin/editor/sources/SourcesDialogIds.h"
#include "plugin/editor/sources/SourcesSetupPictures.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetPictures.h"

namespace SourcesSetupDescription
{
// Colours are written as alpha, red, green, blue. This one is opaque; the notice and assignment
// backgrounds below use the same shade with alpha 0xf2, 242 of 255, which lets about 5 percent of
// what lies behind show through.
const juce::Colour background { 0xff090b0d };
const juce::Colour labelColour = KZ::Palette::accent;
const juce::Colour fieldColour = KZ::Palette::raised;
const juce::Colour maxObjectsBackground { 0xf2090b0d };
const juce::Colour assignmentBackground { 0xf2090b0d };

namespace
{
using Anchors = std::vector<const KZ::AlignerReference*>;
using Rect = juce::Rectangle<int>;
using WidgetDialogs::fixed;
using Hint = std::vector<juce::String>;

// Only the first reference counts. With no references, or a null first one, the result is an empty
// rectangle at the origin, so a placement computed from it works with width and height 0 instead
// of reading through a null pointer.
Rect anchorBounds(const Anchors& anchors)
{
    return ! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds() : Rect();
}

// Turns a placement into a layout rule that is worked out again from the reference's current
// bounds whenever the rule is called. The part number is ignored, so this suits elements with a
// single rectangle. The record must also fill its `references`, or the placement gets the empty
// rectangle from anchorBounds.
KZ::LayoutRule inAnchor(std::function<Rect(Rect)> place)
{
    return [place = std::move(place)](int, const Anchors& anchors) { return place(anchorBounds(anchors)); };
}

// Clears the fill and both outlines, focused and unfocused, so that the panel or window behind the
// editor shows through. Leaving out the focused outline would make a frame appear as soon as the
// field is clicked.
void makeTransparent(juce::TextEditor& editor)
{
    const juce::Colour transparent { 0x00000000 };
    editor.setColour(juce::TextEditor::backgroundColourId, transparent);
    editor.setColour(juce::TextEditor::outlineColourId, transparent);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, transparent);
}

// Shared by the dialog, the assignment window and the rows. The caller chooses the full id, since
// a row puts its own id in front of the picture's name while the dialogs use the name alone.
KZ::ButtonDescription pictureButton(const juce::String& id, const juce::String& parent, int depth, Rect r,
                                    const SourcesSetupPictures::Piece& piece, Rect hintArea, Hint hint,
                                    const juce::String& hintParent)
{
    KZ::ButtonDescription button;
    button.id = id;
    button.parent = parent;
    button.layout = fixed(r);
    button.depth = depth;
    button.textures = { { SourcesSetupPictures::atlas, piece.region, 1 } };
    button.frameCount = 1;
    // The hint can only be set on a real button, so its lines travel in the closure by value until
    // then; the caller's strings are gone by that time.
    button.setup = [hintArea, hint = std::move(hint), hintParent](KZ::GUIButton& b) {
        b.setHint(hintArea, "hlabels", hint, hintParent);
    };
    return button;
}
} // namespace

KZ::DrawingDescription roundedBack(const juce::String& id, const juce::String& parent, int depth, Rect area,
                                   juce::Colour colour)
{
    KZ::DrawingDescription record;
    record.id = id;
    record.parent = parent;
    record.depth = depth;
    record.layout = fixed(area);
    record.painter = "painter";
    // Painting happens in the element's own coordinates, so the position is dropped: an area of {
    // 20, 60, 760, 400 } is painted as { 0, 0, 760, 400 }. The size is fixed at this point and
    // does not follow a layout that is assigned to the record afterwards.
    const auto size = area.withZeroOrigin().toFloat();
    record.paint = [size, colour](juce::Graphics& g) {
        g.setColour(colour);
        g.fillRoundedRectangle(size, 3.0f);
    };
    return record;
}

KZ::ChannelAssignmentDescription channelGrid(const juce::String& id, const juce::String& parent, Rect whole,
                                             Rect inputs, Rect objects, Rect ticks)
{
    KZ::ChannelAssignmentDescription grid;
    grid.id = id;
    grid.parent = parent;
    grid.depth = 5;
    // The layout is asked once per part, and the order of this array is the part numbering: 0
    // whole, 1 inputs, 2 objects, 3 ticks. A number outside 0 to 3 gets an empty rectangle instead
    // of reading past the array.
    grid.layout = [whole, inputs, objects, ticks](int part, const Anchors&) {
        const Rect parts[] = { whole, inputs, objects, ticks };
        return part >= 0 && part < 4 ? parts[part] : Rect();
    };
    grid.margins = { 0, 0, 10, 10 };
    grid.keepContentAtMargins = true;
    grid.horizontalScrollBar = true;
    grid.verticalScrollBar = true;
    return grid;
}

Dialog dialog()
{
    using namespace SourcesSetupIds;
    Dialog d;
    // The three buttons share y, size and depth. Their x positions of 20, 150 and 280 are 130
    // apart, which leaves 10 pixels between buttons 120 wide.
    const auto topButton = [](const SourcesSetupPictures::Piece& piece, int x, Rect hintArea, Hint hint) {
        // The id is qualified because plain `dialog` means the function in this namespace, which
        // hides the name brought in by the using-directive. The same goes for `assignment` further
        // down.
        return pictureButton(piece.name, SourcesSetupIds::dialog, 1, { x, 20, 120, 20 }, piece, hintArea,
                             std::move(hint), {});
    };
    d.sourceAdd =
        topButton(SourcesSetupPictures::sourceAdd, 20, { 0, 20, 210, 100 },
                  { "Adds a source to the list.", "Sources are logical groups of one", "or more objects. For example a",
                    "stereo synth pad would be one", "source with two objects." });
    d.sourceRemove = topButton(SourcesSetupPictures::sourceRemove, 150, { -20, 20, 120, 40 },
                               { "Deletes selected", "sources. Be careful!" });
    d.autoAssignAll = topButton(SourcesSetupPictures::autoAssignAll, 280, { -100, 20, 270, 50 },
                                { "Automatically assign the inputs of the plugin",
                                  "to the objects of the sources one after", "the other in consecutive order." });

    // Panel and list share one rule, so they cover the same area at any dialog size: 20 pixels
    // free at each side, 60 above for the buttons and 30 below.
    const auto inside = inAnchor([](Rect r) { return Rect(20, 60, r.getWidth() - 40, r.getHeight() - 90); });
    // The area passed here sets the painted size only, as its layout is replaced two lines on. It
    // has to agree with `inside`: a dialog of 1090 by 750 gives 1090 - 40 = 1050 and 750 - 90 =
    // 660. Change the margins or the dialog's size and this rectangle must change too.
    d.back = roundedBack(back, SourcesSetupIds::dialog, 0, { 0, 0, dialogWidth - 40, 660 }, juce::Colour(0x80232c32));
    // Needed by `inside`, which measures the first reference; the parent id alone does not supply
    // it.
    d.back.references = { SourcesSetupIds::dialog };
    d.back.layout = inside;

    d.list.id = list;
    d.list.parent = SourcesSetupIds::dialog;
    d.list.references = { SourcesSetupIds::dialog };
    d.list.layout = inside;
    d.list.depth = 10;
    d.list.painterName = "painter";
    d.list.multipleSelection = true;
    return d;
}

// A read-only text editor serves as the message, wrapped over several lines and with its caret
// hidden so that it looks like plain text.
KZ::TextFieldDescription maxObjectsText(int limit)
{
    KZ::TextFieldDescription text;
    text.id = SourcesSetupIds::maxObjectsText;
    text.parent = SourcesSetupIds::maxObjects;
    text.layout = fixed({ 20, 40, 480, 30 });
    text.depth = 15;
    text.maxLength = 2000;
    text.onTextCommitted = [](const juce::String&) {};
    text.setup = [limit](KZ::GUITextField& field) {
        auto& te = field.textEditor;
        te.setMultiLine(true, true);
        te.setReadOnly(true);
        te.setCaretVisible(false);
        makeTransparent(te);
        // Colour and font come before setText because a JUCE text editor applies them to text
        // added afterwards; text already in place would keep its old look.
        te.setColour(juce::TextEditor::textColourId, juce::Colour(0xffffff00));
        te.setFont(juce::Font(12.0f));
        te.setJustification(juce::Justification::centred);
        // The false suppresses the change notification, so filling in the message does not count
        // as an edit.
        te.setText("Maximum amount of objects (" + juce::String(limit) + ") reached!", false);
    };
    return text;
}

// The source's name is copied into the label when the record is built, so a later rename does not
// reach it through this record. From the bottom up the panel lies at depth 1, the grid at 5, the
// two notices at 6 and the auto-assign button at 9, which keeps the button above the grid whose
// area it shares.
Assignment assignment(const juce::String& sourceName)
{
    using namespace SourcesSetupIds;
    Assignment a;
    a.name.id = assignmentName;
    a.name.parent = SourcesSetupIds::assignment;
    a.name.layout = fixed({ 30, 20, 400, 20 });
    a.name.lines = { "Source: " + sourceName };
    a.name.textColour = KZ::Palette::accent;

    a.inputLabel.id = assignmentInputLabel;
    a.inputLabel.parent = SourcesSetupIds::assignment;
    a.inputLabel.layout = fixed({ 300, 20, 80, 20 });
    a.inputLabel.lines = { "Input:" };
    a.inputLabel.textColour = KZ::Palette::accent;
    a.inputLabel.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centredRight); };

    a.input.id = assignmentInput;
    a.input.parent = SourcesSetupIds::assignment;
    a.input.depth = 2;
    a.input.layout = fixed({ 400, 20, 150, 20 });
    a.input.setup = [](KZ::GUIComboBox& box) {
        box.setHint({ -100, 10, 280, 50 }, "hlabels",
                    { "Select here whether the audio for this source", "shall come from the audio inputs of Tessaril",
                      "or from one of the Send plugins in this session." },
                    {});
    };

    a.back =
        roundedBack(assignmentBack, SourcesSetupIds::assignment, 1, { 20, 60, 760, 400 }, juce::Colour(0x80232c32));

    a.autoAssign = pictureButton(assignmentAutoAssign, SourcesSetupIds::assignment, 9, { 30, 70, 110, 20 },
                                 SourcesSetupPictures::autoAssign, { -10, 10, 270, 70 },
                                 { "Automatically assign the inputs of the plugin",
                                   "to the objects of this source starting with the",
                                   "selected input of the first source or the", "first free plugin input." },
                                 {});

    // The grid's whole is the panel's rectangle, and the strips lie inside it. At a pitch of 30,
    // the tick area of 630 by 360 spans 21 inputs and 12 objects before margins; anything beyond
    // that is reached by scrolling.
    a.grid = channelGrid(assignmentGrid, SourcesSetupIds::assignment, { 20, 60, 760, 400 }, { 149, 72, 630, 20 },
                         { 30, 95, 110, 360 }, { 150, 97, 630, 360 });
    // On the strips' canvases: the tick boxes on a 30-pixel pitch, the numbers and names beside and above them.
    constexpr int pitch = 30;
    // The label is 24 wide and the tick box 20, so the offsets are chosen to share a centre. For
    // input 2, unscrolled, the label covers 149 + 59 = 208 to 232 and the box 150 + 60 = 210 to
    // 230, both centred on 220. `pitch` needs no capture because it is a compile-time constant.
    a.grid.inputLabelBounds = [](int c, const Anchors&) { return Rect(pitch * c - 1, 0, 24, 18); };
    a.grid.channelNumberBounds = [](int o, const Anchors&) { return Rect(0, 2 + pitch * o, 30, 28); };
    a.grid.channelNameBounds = [](int o, const Anchors&) { return Rect(30, 4 + pitch * o, 80, 20); };
    // Objects run down and inputs run across, so `o` sets y and `c` sets x. Object 1 with input 2
    // gets { 60, 33, 20, 20 }.
    a.grid.tickBoxBounds = [](int o, int c, const Anchors&) { return Rect(pitch * c, 3 + pitch * o, 20, 20); };

    const auto notice = [](const char* id, Rect area, int lines, juce::Colour colour) {
        KZ::LabelDescription record;
        record.id = id;
        record.parent = SourcesSetupIds::assignment;
        record.depth = 6;
        record.layout = fixed(area);
        // Makes that many empty lines. The wording is not known here; the count passed below is
        // the number of lines the notice starts with.
        record.lines = std::vector<juce::String>(static_cast<size_t>(lines));
        record.textColour = colour;
        record.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centred); };
        return record;
    };
    a.sendNotice = notice(assignmentSendNotice, { 40, 220, 720, 60 }, 2, KZ::Palette::accent);
    // Fits the narrow strip under the panel: the panel ends at 60 + 400 = 460 and this ends at 461
    // + 18 = 479, one pixel inside the dialog's height of 480.
    a.fullNotice = notice(assignmentFullNotice, { 20, 461, 760, 18 }, 1, juce::Colour(0xffffc21a));
    return a;
}

// Every id begins with rowId, so the same suffixes serve many rows without a clash as long as the
// row ids differ. Depths run from d for the bands and overlays to d + 5 for the colour selector.
// Controls keep fixed positions while the bands follow the row's width, so the row has to be wide
// enough for the last control, which ends at 938 + 85 = 1023.
Row row(const juce::String& rowId, int d)
{
    namespace Ids = SourcesSetupIds::Row;
    const juce::String dialogId = SourcesSetupIds::dialog;
    Row row;

    // Like the other local helpers, this captures by reference and is meant for use inside this
    // call only. What goes into a record, such as a layout or setup callback, must own its data
    // instead.
    const auto band = [&](const WidgetPictures::Piece& piece, std::function<Rect(Rect)> place) {
        KZ::ImageDescription record;
        record.id = rowId + piece.name;
        record.parent = rowId;
        record.references = { rowId };
        record.depth = d;
        record.textures = { { "gui", piece.region, 1 } };
        record.placement = juce::RectanglePlacement::stretchToFit;
        record.layout = inAnchor(std::move(place));
        row.bands.push_back(std::move(record));
    };
    // The three pieces meet without a gap: the top is 50 high and the bottom adds 10, making 60,
    // and both end where the edge begins. In a row 1050 wide they run from 4 to 1034 and the edge
    // from 1034 to 1039.
    band(WidgetPictures::rowTop, [](Rect r) { return Rect(4, 0, r.getWidth() - 20, 50); });
    band(WidgetPictures::rowBottom, [](Rect r) { return Rect(4, 50, r.getWidth() - 20, 10); });
    band(WidgetPictures::rowEdge, [](Rect r) { return Rect(r.getWidth() - 16, 0, 5, 60); });

    // The colours given here are starting values. The selection begins fully transparent, so a row
    // shows no tint until another colour is set.
    const auto overlay = [&](const char* suffix, juce::Colour colour, std::function<Rect(Rect)> place) {
        KZ::ColourOverlayDescription record;
        record.id = rowId + suffix;
        record.parent = rowId;
        record.references = { rowId };
        record.depth = d;
        record.colour = colour;
        record.resourceName = "painter";
        record.layout = inAnchor(std::move(place));
        return record;
    };
    // A tint over the bands of a selected row, so the selection reads at a glance.
    row.selection = overlay(Ids::selection, juce::Colours::transparentBlack,
                            [](Rect r) { return Rect(4, 0, r.getWidth() - 20, 60); });
    row.colourStrip = overlay(Ids::colourStrip, juce::Colours::white, [](Rect) { return Rect(0, 0, 2, 60); });

    // Right alignment holds each caption against the control it describes, with 5 pixels between:
    // "Name:" ends at 85 before the field at 90, "Objects:" at 300 before the button at 305,
    // "Positioning:" at 700 before the box at 705.
    const auto label = [&](const char* suffix, Rect r, const juce::String& text) {
        KZ::LabelDescription record;
        record.id = rowId + suffix;
        record.parent = rowId;
        record.depth = d + 1;
        record.layout = fixed(r);
        record.lines = { text };
        record.textColour = labelColour;
        record.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centredRight); };
        return record;
    };
    // Supplies the visible background for the name and the count, whose own editors are
    // transparent. The text element therefore has to lie at least one depth higher than its panel.
    const auto field = [&](const char* suffix, Rect r, int depth) {
        return roundedBack(rowId + suffix, rowId, depth, r, fieldColour);
    };
    const auto button = [&](const SourcesSetupPictures::Piece& piece, Rect r, Rect hintArea, Hint hint,
                            const juce::String& hintParent) {
        return pictureButton(rowId + piece.name, rowId, d + 1, r, piece, hintArea, std::move(hint), hintParent);
    };

    row.number = label(Ids::number, { 5, 20, 30, 20 }, {});
    row.nameLabel = label(Ids::nameLabel, { 40, 20, 45, 20 }, "Name:");
    row.nameBack = field(Ids::nameBack, { 90, 20, 150, 20 }, d + 2);

    row.name.id = rowId + Ids::name;
    row.name.parent = rowId;
    row.name.depth = d + 3;
    // One pixel higher than its panel, which shifts the text within the painted box.
    row.name.layout = fixed({ 90, 19, 150, 20 });
    row.name.maxLength = 18;
    row.name.onTextCommitted = [](const juce::String&) {};
    row.name.setup = [](KZ::GUITextField& f) {
        makeTransparent(f.textEditor);
        f.textEditor.setColour(juce::TextEditor::textColourId, labelColour);
        // setColour affects text entered later, so text already in the editor is recoloured
        // separately.
        f.textEditor.applyColourToAllText(labelColour);
    };

    row.countLabel = label(Ids::countLabel, { 240, 20, 60, 20 }, "Objects:");
    row.objectAdd = button(SourcesSetupPictures::objectAdd, { 305, 20, 30, 20 }, { -10, -10, 180, 20 },
                           { "Add an object to the source." }, {});
    row.objectRemove = button(SourcesSetupPictures::objectRemove, { 338, 20, 30, 20 }, { -50, -10, 250, 20 },
                              { "Remove the last object from the source." }, {});
    row.countBack = field(Ids::countBack, { 372, 20, 30, 20 }, d + 1);

    row.count.id = rowId + Ids::count;
    row.count.parent = rowId;
    row.count.depth = d + 2;
    // Part 1 lies over the count's panel, two pixels higher. Any other part gets a width of 0 and
    // so covers no pixels, leaving the number without a visible track.
    row.count.layout = [](int part, const Anchors&) {
        return part == 1 ? Rect(372, 18, 30, 20) : Rect(392, 20, 0, 20);
    };
    row.count.setup = [](KZ::GUISlider& s) {
        // Maps counts 1 to 256 onto 0 to 1, so a count of 1 is proportion 0 and 256 is 255 / 255 =
        // 1.
        s.setValueToProportionFunction([](int, float v) { return (v - 1.0f) / 255.0f; });
        // The inverse, cut to a whole count. The small addition guards against rounding: a count
        // of 2 is stored as 1 / 255, and if 255 times that came back as 0.9999999, truncating
        // would give 1 instead of 2. At proportion 1 the sum is 256.001, which still gives 256.
        s.setProportionToValueFunction([](int, float p) { return std::trunc(255.0f * p + 1.0f + 1.0e-3f); });
        // 256 counts have 255 intervals between them; this must stay in line with the 255 in both
        // conversions.
        s.setNumberOfSteps(255);
        if (auto* text = s.getTextField())
        {
            makeTransparent(text->textEditor);
            text->textEditor.setColour(juce::TextEditor::textColourId, labelColour);
            text->textEditor.applyColourToAllText(labelColour);
            text->textEditor.setJustification(juce::Justification::centred);
        }
    };

    row.assign =
        button(SourcesSetupPictures::assign, { 410, 20, 60, 20 }, { -50, -30, 250, 40 },
               { "Open the window for manually assigning", "plugin inputs to this source's objects." }, dialogId);
    row.loadLayout =
        button(SourcesSetupPictures::loadLayout, { 476, 20, 65, 20 }, { -100, -40, 300, 50 },
               { "Select a speaker layout from one of the", "files on disk and position the objects of this",
                 "source so that each source represents a speaker." },
               dialogId);
    row.saveLayout =
        button(SourcesSetupPictures::saveLayout, { 546, 20, 65, 20 }, { -140, -80, 280, 90 },
               { "Save the current positions of the objects", "of this source as a speaker layout. Important,",
                 "the distances of the objects are not saved!", "Only their azimuth and elevation in relation",
                 "to the listener are saved." },
               dialogId);

    row.positioningLabel = label(Ids::positioningLabel, { 600, 20, 100, 20 }, "Positioning:");

    // The hint lines are moved into the setup closure, since the box they belong to does not exist
    // yet.
    const auto choice = [&](const char* suffix, Rect r, std::vector<juce::String> items, Rect hintArea, Hint hint) {
        KZ::ComboBoxDescription record;
        record.id = rowId + suffix;
        record.parent = rowId;
        record.depth = d + 2;
        record.layout = fixed(r);
        record.items = std::move(items);
        record.setup = [hintArea, hint = std::move(hint)](KZ::GUIComboBox& box) {
            box.setHint(hintArea, "hlabels", hint, {});
        };
        return record;
    };
    row.positioning =
        choice(Ids::positioning, { 705, 20, 80, 20 }, { "Room", "Listener" }, { -100, -60, 280, 70 },
               { "Objects can be positioned in relation to either", "the room or the listener. If listener is selected",
                 "the objects keep their position relative to the", "listener when the listener is moving around." });
    row.listenerDirection =
        choice(Ids::listenerDirection, { 790, 20, 140, 20 }, { "Position only", "Position & Orientation" },
               { -100, -60, 270, 70 },
               { "If objects are positioned in relation to the", "listener you can select if this only takes the",
                 "listener position into account or also", "it's orientation (Yaw, Pitch, Roll)." });

    row.colour.id = rowId + Ids::colour;
    row.colour.parent = rowId;
    row.colour.depth = d + 5;
    row.colour.layout = fixed({ 938, 20, 85, 20 });
    return row;
}
} // namespace SourcesSetupDescription
