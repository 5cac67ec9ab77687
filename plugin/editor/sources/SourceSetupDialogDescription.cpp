/*
 * Builds the records the "Source Setup" dialog is made from and returns them by value; nothing
 * here creates an element. Small helpers fill in what the records share, the dialog's id as parent
 * and a layout, and each row function adds its own texts, depths and bounds. Settings that need a
 * living element, such as hints, justification or the slider mapping, sit in setup functions that
 * receive the element once it exists. Positions are pixels inside the dialog, and several records
 * are laid over one another on purpose, so moving one usually means moving its neighbours.
 */
#include "plugin/editor/sources/SourceSetupDialogDescription.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "plugin/editor/sources/SourceDialogPictures.h"
#include "plugin/editor/sources/SourcesDialogIds.h"
#include "plugin/editor/sources/SourcesSetupDescription.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetPictures.h"

namespace SourceSetupDialogDescription
{
// The first byte is the alpha: 0xf2 is 242 of 255, so the colour is about 95 % opaque.
const juce::Colour background { 0xf2090b0d };
const juce::Colour textColour = KZ::Palette::accent;

namespace
{
using namespace SourceSetupDialogIds;
using WidgetDialogs::fixed;
using Rect = juce::Rectangle<int>;

// One line of text in the dialog's text colour. Callers that need another justification add a
// setup function to the returned record, as inputRow does.
KZ::LabelDescription label(const char* id, Rect r, const juce::String& line)
{
    KZ::LabelDescription record;
    record.id = id;
    record.parent = dialog;
    record.layout = fixed(r);
    record.lines = { line };
    record.textColour = textColour;
    return record;
}

// The picture piece supplies both the texture region and the element's id, so renaming a piece
// also changes the id the button is found under.
KZ::ButtonDescription pictureButton(const SourceDialogPictures::Piece& piece, Rect r, int depth, Rect hint,
                                    std::vector<juce::String> lines)
{
    KZ::ButtonDescription button;
    button.id = piece.name;
    button.parent = dialog;
    button.layout = fixed(r);
    button.depth = depth;
    button.frameCount = 1;
    button.textures = { { "gui", piece.region, 1 } };
    // The hint and its lines are captured by value, because the function's parameters are gone by
    // the time the button is made and this runs.
    button.setup = [hint, lines = std::move(lines)](KZ::GUIButton& made) { made.setHint(hint, "hlabels", lines, {}); };
    return button;
}

// Leaves the items empty. positioningRow fills in fixed ones, while the input choice gets its
// items from elsewhere, because they depend on the connected sends.
KZ::ComboBoxDescription choiceBox(const char* id, Rect r, Rect hint, std::vector<juce::String> lines)
{
    KZ::ComboBoxDescription box;
    box.id = id;
    box.parent = dialog;
    box.layout = fixed(r);
    box.depth = 2;
    box.style = juce::Justification::left;
    box.setup = [hint, lines = std::move(lines)](KZ::GUIComboBox& b) { b.setHint(hint, "hlabels", lines, {}); };
    return box;
}

KZ::DrawingDescription roundedBack(const char* id, Rect r, juce::Colour colour)
{
    KZ::DrawingDescription drawing;
    drawing.id = id;
    drawing.parent = dialog;
    drawing.layout = fixed(r);
    drawing.painter = "painter";
    // Drawing starts at the element's own origin, so only width and height are captured; the
    // position matters to the layout alone.
    drawing.paint = [w = r.getWidth(), h = r.getHeight(), colour](juce::Graphics& g) {
        g.setColour(colour);
        g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 3.0f);
    };
    return drawing;
}
} // namespace

// Count 1 maps to 0, 128 to 127/255 (about 0.498) and 256 to 1. The range is written into both
// functions and into the slider's step number, so the three have to change together.
float countToProportion(int, float count) { return (count - 1.0f) / 255.0f; }

// Rounds down to a whole object: 0.5 gives 128.5 and so 128, and 0.99 gives 253.45 and so 253. The
// full 256 is reached at the top end.
float proportionToCount(int, float p) { return std::floor(255.0f * p + 1.0f); }

NameRow nameRow()
{
    NameRow row;
    row.label = label(nameLabel, { 20, 20, 120, 20 }, "Name:");
    // The pieces join without a gap: 90 + 5 = 95, 95 + 180 = 275 and 275 + 5 = 280. Together they
    // are 190 wide, the same as the text field that shares their place.
    const struct
    {
        Rect r;
        const WidgetPictures::Piece& piece;
    } frame[] = { { { 90, 20, 5, 20 }, WidgetPictures::nameLeft },
                  { { 95, 20, 180, 20 }, WidgetPictures::nameMiddle },
                  { { 275, 20, 5, 20 }, WidgetPictures::nameRight } };
    // Runs over the local frame and takes the ids from nameFrame by the same index, so another
    // piece needs another id there or the loop reads past its end.
    for (size_t k = 0; k < std::size(frame); ++k)
    {
        KZ::ImageDescription image;
        image.id = nameFrame[k];
        image.parent = dialog;
        image.layout = fixed(frame[k].r);
        image.depth = 3;
        image.textures = { { "gui", frame[k].piece.region, 0 } };
        // Fills the rectangle without keeping the picture's proportions, so the pieces meet
        // whatever size they were cut at.
        image.placement = juce::RectanglePlacement::stretchToFit;
        row.frame.push_back(std::move(image));
    }

    row.field.id = nameField;
    row.field.parent = dialog;
    row.field.layout = fixed({ 90, 19, 190, 20 });
    row.field.depth = 5;
    row.field.maxLength = 18;
    row.field.setup = [](KZ::GUITextField& field) { WidgetDialogs::showOnlyText(field.textEditor, textColour); };
    return row;
}

InputRow inputRow()
{
    InputRow row;
    row.label = label(inputLabel, { 260, 20, 80, 20 }, "Input:");
    // The label's box starts at 260, inside the name field, which ends at 280. Justified right,
    // the short text stays clear of the field and next to the choice at 350.
    row.label.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centredRight); };
    row.choice =
        choiceBox(inputChoice, { 350, 20, 150, 20 }, { -100, 10, 280, 50 },
                  { "Select here whether the audio for this source", "shall come from the audio inputs of Tessaril",
                    "or from one of the Send plugins in this session." });
    return row;
}

ObjectRows objectRows()
{
    ObjectRows rows;
    rows.label = label(countLabel, { 20, 60, 220, 20 }, "Number of Objects:");

    rows.count.id = countSlider;
    rows.count.parent = dialog;
    rows.count.depth = 1;
    // Part 1 is the number box over countBack, one pixel higher. Any other part gets zero width
    // and takes no room.
    rows.count.layout = [](int part, const std::vector<const KZ::AlignerReference*>&) {
        return part == 1 ? Rect(250, 59, 30, 20) : Rect(160, 60, 0, 20);
    };
    rows.count.setup = [](KZ::GUISlider& slider) {
        slider.setValueToProportionFunction(countToProportion);
        slider.setProportionToValueFunction(proportionToCount);
        // 256 counts have 255 steps between them, so one step is 1/255 of the range and exactly
        // one object.
        slider.setNumberOfSteps(255);
        if (auto* field = slider.getTextField())
            WidgetDialogs::showOnlyText(field->textEditor, textColour);
    };
    rows.countBack = roundedBack(countBack, { 250, 60, 30, 20 }, KZ::Palette::raised);

    rows.addObject = pictureButton(SourceDialogPictures::addObject, { 170, 60, 30, 20 }, 1, { -10, -10, 180, 20 },
                                   { "Add an object to the source." });
    rows.removeObject = pictureButton(SourceDialogPictures::removeObject, { 210, 60, 30, 20 }, 1, { -50, -10, 250, 20 },
                                      { "Remove the last object from the source." });
    rows.layoutMenu =
        pictureButton(SourceDialogPictures::layoutMenu, { 300, 60, 65, 20 }, 0, { -100, -40, 300, 50 },
                      { "Select a speaker layout from one of the", "files on disk and position the objects of this",
                        "source so that each source represents a speaker." });
    rows.layoutSave =
        pictureButton(SourceDialogPictures::layoutSave, { 375, 60, 65, 20 }, 0, { -140, -50, 280, 90 },
                      { "Save the current positions of the objects", "of this source as a speaker layout. Important,",
                        "the distances of the objects are not saved!", "Only their azimuth and elevation in relation",
                        "to the listener are saved." });
    return rows;
}

Grid grid()
{
    Grid g;
    g.back = roundedBack(gridBack, { 20, 100, 480, 200 }, juce::Colour(0x80232c32));
    g.autoAssign = pictureButton(SourceDialogPictures::autoAssign, { 30, 110, 110, 20 }, 9, { -10, -60, 270, 70 },
                                 { "Automatically assign the inputs of the plugin",
                                   "to the objects of this source starting with the",
                                   "selected input of the first source or the", "first free plugin input." });

    g.grid = SourcesSetupDescription::channelGrid(SourceSetupDialogIds::grid, dialog, { 20, 100, 470, 200 },
                                                  { 149, 112, 340, 20 }, { 30, 135, 110, 160 }, { 150, 137, 340, 160 });
    auto& assignment = g.grid;
    // Labels, names and tick boxes share a pitch of 30 pixels. Input 2 has its label at x = 130 +
    // 60 = 190, right above the tick box of row 1, column 2 at (190, 70), whose channel number
    // starts at y = 67. Changing the pitch in one function pulls the grid apart.
    assignment.inputLabelBounds = [](int a, const auto&) { return Rect(130 + 30 * a, 10, 24, 18); };
    assignment.channelNumberBounds = [](int a, const auto&) { return Rect(10, 37 + 30 * a, 30, 28); };
    assignment.channelNameBounds = [](int a, const auto&) { return Rect(40, 39 + 30 * a, 80, 20); };
    assignment.tickBoxBounds = [](int r, int c, const auto&) { return Rect(130 + 30 * c, 40 + 30 * r, 20, 20); };

    g.sendNotice.id = sendNotice;
    g.sendNotice.parent = dialog;
    g.sendNotice.depth = 6;
    g.sendNotice.layout = fixed({ 30, 170, 460, 60 });
    // Two empty lines, since the text names a send that is not known here.
    g.sendNotice.lines = { {}, {} };
    g.sendNotice.textColour = textColour;
    g.sendNotice.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centred); };
    return g;
}

PositioningRow positioningRow()
{
    PositioningRow row;
    row.label = label(positioningLabel, { 20, 320, 200, 20 }, "Source position relates to:");
    row.positioning = choiceBox(
        positioning, { 200, 320, 90, 20 }, { -100, -60, 280, 70 },
        { "Objects can be positioned in relation to either", "the room or the listener. If listener is selected",
          "the objects keep their position relative to the", "listener when the listener is moving around." });
    // The order is the meaning: the selected index is 0 for the room and 1 for the listener.
    row.positioning.items = { "Room", "Listener" };
    row.listenerDirection =
        choiceBox(listenerDirection, { 300, 320, 160, 20 }, { -100, -60, 270, 70 },
                  { "If objects are positioned in relation to the", "listener you can select if this only takes the",
                    "listener position into account or also", "it's orientation (Yaw, Pitch, Roll)." });
    row.listenerDirection.items = { "Position only", "Position & Orientation" };
    return row;
}

// Place and id only; the colour to show and the reaction to a choice are left to the user of the
// record.
KZ::ColourSelectorDescription colourRow()
{
    KZ::ColourSelectorDescription selector;
    selector.id = colour;
    selector.parent = dialog;
    selector.layout = fixed({ 20, 360, 480, 40 });
    return selector;
}
} // namespace SourceSetupDialogDescription
