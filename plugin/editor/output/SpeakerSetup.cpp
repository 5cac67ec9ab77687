/*
 * Fills the speaker layout list and carries what the user does in its rows back to the output
 * channel layout manager. createRowContent builds a row element's controls; refreshRow later
 * writes a speaker's values into them and notes in shownRows which row the element now shows. The
 * controls' callbacks look that row up again when they fire, so one element can serve different
 * rows over time. The setters hand edits to the manager and then mark the processor's state as
 * changed. connectElements has to run once the page's elements exist, because the list and the
 * fields are found by id.
 */
#include "plugin/editor/output/SpeakerSetup.h"

#include "framework/core/PresetHandler.h"
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/GroupDescribing.h"
#include "plugin/editor/automation/GroupSetup.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/output/OutputRecords.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetPictures.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace
{
using Anchors = std::vector<const KZ::AlignerReference*>;
using Rect = juce::Rectangle<int>;

const juce::Colour text = KZ::Palette::accent;

// Gives an empty rectangle when there is no anchor or the first one is null, so a layout rule
// built on it still gets a value.
Rect anchorBounds(const Anchors& anchors)
{
    return ! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds() : Rect();
}

// The rectangle is copied into the rule, which ignores its anchors and returns the same bounds at
// each layout pass.
KZ::LayoutRule at(Rect r)
{
    return [r](int, const Anchors&) { return r; };
}

// One editable column of a row. createRowContent builds the text field and its three frame pieces
// from this, and refreshRow finds the field again through the suffix.
struct Field
{
    const char* suffix;
    Rect bounds;
    // Width of the area taken from the "blabels" texture, which is separate from the width the
    // field has on screen.
    int cellWidth;
    int maxLength;
    // The row element's number is appended to form the texture key: the azimuth field of element 3
    // gets "sschannelazi3".
    const char* areaStem;
    const char* frame[3];
};

const Field nameField { OutputGroupIds::speakersetupChannelnameTextField,
                        { 80, 3, 100, 20 },
                        200,
                        SpeakerSetup::maxNameLength,
                        "sschannelname",
                        { "name1", "name2", "name3" } };
const Field azimuthField { OutputGroupIds::speakersetupAzimuthTextField,
                           { 230, 3, 45, 20 },
                           80,
                           SpeakerSetup::maxAzimuthLength,
                           "sschannelazi",
                           { "a", "a2", "a3" } };
const Field elevationField { OutputGroupIds::speakersetupElevationTextField,
                             { 310, 3, 45, 20 },
                             80,
                             SpeakerSetup::maxElevationLength,
                             "sschannelele",
                             { "e", "e2", "e3" } };
// The order is name, azimuth, elevation. refreshRow pairs its texts with these entries by index,
// so both have to change together.
const Field* const fields[] = { &nameField, &azimuthField, &elevationField };

constexpr const char* skipSuffix = OutputGroupIds::speakersetupChannelSkipButton;
constexpr const char* numberSuffix = OutputGroupIds::speakersetupChannelnrLabel;
const char* const backgrounds[] = { "background1", "background2", "background3" };
} // namespace

SpeakerSetup::SpeakerSetup(KZ::PluginEditorCommons& owner, PluginProcessor& p)
    : editor(owner),
      processor(p),
      output(p.getOutputChannelLayoutManager()),
      presetMenu(p.getOutputChannelLayoutManager().getPresetHandler(), &owner)
{
    presetMenu.load = [this](const juce::File& file) { return output.loadSpeakerLayout(file); };
    // Reports failure without writing when there is no handler, no preset folder or no acceptable
    // target. With no handler the folder is null and the target stays empty, so the last line
    // stops before it uses the handler.
    presetMenu.save = [this](const juce::File& file) {
        const auto* folder = presetMenu.presetHandler != nullptr ? presetMenu.presetHandler->getPresetFolder() : nullptr;
        const auto target = folder != nullptr ? saveTarget(*folder, file) : std::nullopt;
        return target.has_value() && presetMenu.presetHandler->savePreset(*target);
    };
    // The signal's two strings are ignored: whichever preset was saved, the count field and the
    // rows are brought up to date.
    if (auto* handler = presetMenu.presetHandler)
        handler->presetSaved.connect(this, [this](const juce::String&, const juce::String&) { updateChannelCount(true); });
}

SpeakerSetup::~SpeakerSetup() = default;

// Works on a copy, so the stored context keeps its own look and feel, and the theme is read afresh
// at each call.
PresetMenuContext SpeakerSetup::themedPresetMenu() const
{
    auto themed = presetMenu;
    if (auto* gui = editor.getGUIDescription())
        themed.menuLookAndFeel = gui->lookAndFeel.get();
    return themed;
}

// Looked up at each use instead of being kept, so no pointer to a removed list can linger here.
// Null when no element has the id or it is not a list box.
KZ::GUIListBox* SpeakerSetup::findList() const
{
    return dynamic_cast<KZ::GUIListBox*>(editor.findElement(listId));
}

// Gives -1 for an element that refreshRow has not seen yet, a value that isSpeaker turns down.
int SpeakerSetup::rowShownBy(const juce::String& rowElementId) const
{
    const auto found = shownRows.find(rowElementId);
    return found != shownRows.end() ? found->second : -1;
}

// The range check in front of each access by row. It is needed even for rows found in shownRows,
// since the speaker count can shrink after an element was last refreshed.
bool SpeakerSetup::isSpeaker(int row) const
{
    return row >= 0 && row < static_cast<int>(output.getSpeakers().size());
}

void SpeakerSetup::connectElements()
{
    // The model has to be set before updateChannelCount below, which leaves a list with another
    // model alone.
    if (auto* list = findList())
        list->setModel(this);
    // The list's side strip and the panel behind it, tinted as the snapshot list's are.
    GroupSetup::tintPanel(editor, OutputGroupIds::snapshotsSideRoutingDrawing, GroupDescribing::sideColour);
    GroupSetup::tintPanel(editor, OutputGroupIds::snapshotsBackRoutingDrawing, GroupDescribing::backColour);
    updateChannelCount(false);
    output.speakerLayoutRestoreFailed.connect(this, [this] { showNoSpeakerLayoutAlert(); });
    // A restore may have failed before the connection above existed, and that signal is gone, so
    // the stored path is checked as well.
    if (output.failedSpeakerLayoutPath.isNotEmpty())
        showNoSpeakerLayoutAlert();
}

// Brings the count field and the list in line with the manager's speakers. It only reads the
// layout and does not mark the state as changed.
void SpeakerSetup::updateChannelCount(bool suspendDrawing)
{
    if (auto* field =
            dynamic_cast<KZ::GUITextField*>(editor.findElement(OutputGroupIds::speakersetupChannelamountTextField)))
        field->setText(juce::String(getNumRows()));
    // The render thread would draw rows half made.
    auto* view = suspendDrawing && editor.isUsingOpenGL() ? editor.getMainView() : nullptr;
    // Remembers whether this call really suspended the drawing, so that only then is it resumed
    // below.
    const bool raised = view != nullptr && view->suspendRendering();
    if (auto* list = findList(); list != nullptr && list->getModel() == this)
        list->updateContent();
    if (raised)
        view->resumeRendering();
}

void SpeakerSetup::setChannelCount(int count)
{
    // The limit also catches an unreadable entry: parseChannelCount gives 0 for it, which becomes
    // 1 here, while 999 becomes 256.
    output.setNumSpeakers(juce::jlimit(1, maxChannels, count));
    updateChannelCount(true);
    processor.markStateChanged();
}

void SpeakerSetup::setSpeakerName(int row, const juce::String& name)
{
    if (! isSpeaker(row))
        return;
    // Cuts the name to 20 characters here too, so the limit holds for callers other than the text
    // field.
    output.setSpeakerName(row, name.substring(0, maxNameLength));
    processor.markStateChanged();
}

void SpeakerSetup::setSpeakerAzimuth(int row, const juce::String& value)
{
    if (! isSpeaker(row))
        return;
    // Azimuth runs from -180 to 180 and is clamped, not wrapped: "200" is stored as 180, not as
    // -160.
    output.setSpeakerAzimuth(row, parseAngle(value, 180.0f));
    processor.markStateChanged();
}

void SpeakerSetup::setSpeakerElevation(int row, const juce::String& value)
{
    if (! isSpeaker(row))
        return;
    // Elevation is limited to 90 degrees either way, so "120" is stored as 90.
    output.setSpeakerElevation(row, parseAngle(value, 90.0f));
    processor.markStateChanged();
}

void SpeakerSetup::onSpeakerToggled(int row, bool skip)
{
    if (! isSpeaker(row))
        return;
    // The switch says skip while the model stores active, hence the inversion.
    output.setSpeakerActive(row, ! skip);
    // The row's text fields are enabled according to the active flag, so the row is updated after
    // the change.
    if (auto* list = findList())
        list->updateRow(row);
    processor.markStateChanged();
}

// Stops at the first character that is not a digit: " 12ab" gives 12, while "-5" gives 0 because
// the minus sign ends the run at once. Nine digits give at most 999999999, which fits an int.
int SpeakerSetup::parseChannelCount(const juce::String& value)
{
    const auto digits = value.trimStart().initialSectionContainingOnly("0123456789");
    // Three characters at most reach here; longer runs only need to stay large.
    return digits.isEmpty() ? 0 : static_cast<int>(std::min<juce::int64>(digits.substring(0, 9).getLargeIntValue(), 1 << 30));
}

float SpeakerSetup::parseAngle(const juce::String& value, float limit)
{
    const float v = value.trim().getFloatValue();
    // A value that is not finite is replaced by 0 before any clamping, so it neither reaches the
    // layout nor ends up at the limit.
    return std::isfinite(v) ? juce::jlimit(-limit, limit, v) : 0.0f;
}

juce::String SpeakerSetup::formatAngle(float degrees)
{
    char buffer[32];
    // 45.0 comes out as "45" and -22.5 as "-22.5", which keeps the text short for the narrow angle
    // fields.
    std::snprintf(buffer, sizeof(buffer), "%.6g", static_cast<double>(degrees));
    return buffer;
}

// Builds the path from the chosen file's resolved parent and its name, and gives nothing as soon
// as one check fails. An existing ordinary file passes, so saving over an earlier layout is
// possible.
std::optional<juce::File> SpeakerSetup::saveTarget(const juce::File& folder, const juce::File& chosen)
{
    namespace fs = std::filesystem;
    if (folder == juce::File() || chosen == juce::File() || ! folder.isDirectory())
        return std::nullopt;
    auto name = chosen.getFileName();
    // Names that start with a dot or hold a path separator or one of the other listed characters
    // are refused, not rewritten.
    if (name.isEmpty() || name.startsWithChar('.') || name.containsAnyOf("\\/:*?\"<>|"))
        return std::nullopt;
    // "Stage" becomes "Stage.xml" and "Stage.v2" becomes "Stage.v2.xml", while "Stage.XML" is kept
    // as it is.
    if (! name.endsWithIgnoreCase(".xml"))
        name += ".xml";
    // Resolved as the system will (links, "..", "."): the file must land inside the folder.
    std::error_code error;
    const auto root = fs::weakly_canonical(fs::path(folder.getFullPathName().toStdString()), error);
    if (error)
        return std::nullopt;
    const auto parent = fs::weakly_canonical(fs::path(chosen.getParentDirectory().getFullPathName().toStdString()), error);
    // weakly_canonical also accepts paths that do not exist, so the parent is tested separately;
    // no folder is created here.
    if (error || ! fs::is_directory(parent, error))
        return std::nullopt;
    // Compares whole path components, not text. With the root /presets, the parent /presets/live
    // gives "live" and the root itself gives ".", both accepted; /presets2 gives "../presets2" and
    // is refused. The result is empty when the two paths have no relation, as on different drives.
    const auto inside = parent.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..")
        return std::nullopt;
    const auto target = parent / name.toStdString();
    // A link with the target's name could lead the write out of the folder although the parent
    // lies inside it.
    if (fs::is_symlink(target, error) || fs::is_directory(target, error))
        return std::nullopt;
    return juce::File(juce::String(target.string()));
}

int SpeakerSetup::getNumRows()
{
    return static_cast<int>(output.getSpeakers().size());
}

// The row number is ignored on purpose: the controls belong to the element, whose row can change.
// Texts and the row number are left to refreshRow.
void SpeakerSetup::createRowContent(int, const KZ::ElementDescription& rowDescription, int d)
{
    const auto& rowId = rowDescription.id;
    // The row element's own number: it keeps its atlas areas while it shows other rows.
    const int slot = rowId.getTrailingIntValue();

    // The helper captures by reference and is used only during this call. The layout rule it
    // creates lives longer, so that one takes its own copy of place and computes the piece from
    // the row's current bounds.
    const auto image = [&](const juce::String& id, const juce::Rectangle<int>& region, int frameStrip, int depth,
                           std::function<Rect(Rect)> place) {
        editor.createElementAndLayout<KZ::GUIImage>(KZ::DescriptionBuilding::imageRecord(
            rowId + id, { rowId }, rowId, depth,
            [place](int, const Anchors& anchors) { return place(anchorBounds(anchors)); },
            { { "gui", region, frameStrip } }, juce::RectanglePlacement::stretchToFit));
    };
    // The first two strips stack to the row height, 20 + 10 = 30, and end 16 short of the right
    // edge, where the third piece begins. In a row 450 wide they cover 0 to 434 and the third 434
    // to 439.
    image(backgrounds[0], { 2021, 370, 1, 40 }, 1, d, [](Rect r) { return Rect(0, 0, r.getWidth() - 16, 20); });
    image(backgrounds[1], { 2021, 492, 1, 20 }, 1, d, [](Rect r) { return Rect(0, 20, r.getWidth() - 16, 10); });
    image(backgrounds[2], { 2022, 370, 10, 142 }, 1, d, [](Rect r) { return Rect(r.getWidth() - 16, 0, 5, 30); });

    KZ::LabelDescription number;
    number.id = rowId + numberSuffix;
    number.parent = rowId;
    number.depth = d + 1;
    number.layout = at({ 15, 5, 40, 20 });
    number.lines = { "" };
    number.textColour = text;
    number.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::right); };
    editor.createElementAndLayout<KZ::GUILabel>(number);

    for (const auto* f : fields)
    {
        KZ::TextFieldDescription field;
        field.id = rowId + f->suffix;
        field.parent = rowId;
        field.depth = d + 2;
        field.layout = at(f->bounds);
        field.textures = { { "blabels", { 0, 0, f->cellWidth, 40 }, 0 } };
        field.maxLength = f->maxLength;
        // Elements numbered 64 and above get no texture key, because label areas are set aside
        // only for 0 to 63.
        if (slot >= 0 && slot < rowsWithAreas)
            field.textureKey = f->areaStem + juce::String(slot);
        // rowId is copied because the callbacks outlive the row description. f can stay a pointer,
        // since it refers to a constant at file scope.
        field.setup = [this, rowId, f](KZ::GUITextField& element) {
            OutputRecords::setFieldLook(element, juce::Justification::centredRight);
            // Only what the user typed is an edit; the list's own texts come back as refreshes.
            element.editingEnded.connect(this, [this, rowId, f, &element] {
                // The row is asked for when the edit ends, as the element may have moved to
                // another speaker since it was built.
                const int row = rowShownBy(rowId);
                const auto typed = element.getLastCommittedText();
                if (f == &nameField)
                    setSpeakerName(row, typed);
                else if (f == &azimuthField)
                    setSpeakerAzimuth(row, typed);
                else
                    setSpeakerElevation(row, typed);
            });
        };
        editor.createElementAndLayout<KZ::GUITextField>(field);

        const auto& b = f->bounds;
        const WidgetPictures::Piece* pieces[] = { &WidgetPictures::nameLeft, &WidgetPictures::nameMiddle,
                                                  &WidgetPictures::nameRight };
        // The end pieces are 5 wide and the middle takes the rest. The name field at x 80 with
        // width 100 gives 80 to 85, 85 to 175 and 175 to 180.
        const Rect frames[] = { { b.getX(), 5, 5, b.getHeight() },
                                { b.getX() + 5, 5, std::max(b.getWidth() - 10, 0), b.getHeight() },
                                { b.getRight() - 5, 5, 5, b.getHeight() } };
        for (int k = 0; k < 3; ++k)
            image(f->frame[k], pieces[k]->region, 0, d + 1, [r = frames[k]](Rect) { return r; });
    }

    KZ::ButtonDescription skip;
    skip.id = rowId + skipSuffix;
    skip.parent = rowId;
    skip.depth = d + 2;
    skip.layout = at({ 365, 5, 65, 20 });
    skip.textures = { { "gui", { 2870, 260, 130, 120 }, 1 } };
    skip.toggles = true;
    skip.frameCount = 1;
    skip.setup = [this, rowId](KZ::GUIButton& button) {
        // The button takes its state from the model: on means the speaker is inactive. An element
        // whose row is past the last speaker reads as off.
        button.setStateCallback([this, rowId] {
            const int row = rowShownBy(rowId);
            return isSpeaker(row) && ! output.getSpeakers()[static_cast<size_t>(row)].active;
        });
        button.toggledByClick.connect(this, [this, rowId](bool on, const juce::MouseEvent&) {
            onSpeakerToggled(rowShownBy(rowId), on);
        });
        button.setHint({ -50, -30, 350, 40 }, "hlabels",
                       { "Each channel goes to the respective output of the plugin.",
                         "Activate Skip to not render any audio to this channel." },
                       {});
    };
    editor.createElementAndLayout<KZ::GUIButton>(skip);
}

void SpeakerSetup::refreshRow(int row, const KZ::ElementDescription& rowDescription)
{
    const auto& rowId = rowDescription.id;
    // Recorded before the range check, so an element given a row without a speaker does not keep
    // pointing at its former one.
    shownRows[rowId] = row;
    if (! isSpeaker(row))
        return;
    const auto& speaker = output.getSpeakers()[static_cast<size_t>(row)];
    const juce::String texts[] = { speaker.name, formatAngle(speaker.azimuth), formatAngle(speaker.elevation) };
    for (size_t k = 0; k < 3; ++k)
        if (auto* field = dynamic_cast<KZ::GUITextField*>(editor.findElement(rowId + fields[k]->suffix)))
        {
            field->setText(texts[k]);
            // A skipped speaker keeps its values on display, but its fields are disabled until it
            // is active again.
            field->setEnabled(speaker.active, true, 0.25f);
        }
    for (const auto* suffix : backgrounds)
        if (auto* image = dynamic_cast<KZ::GUIImage*>(editor.findElement(rowId + suffix)))
            image->setAlpha(0.5f);
    // Rows count from 0 and channels from 1, so row 0 shows "1 :".
    if (auto* number = dynamic_cast<KZ::GUILabel*>(editor.findElement(rowId + numberSuffix)))
        number->setText({ juce::String(row + 1) + " :" }, true);
}

void SpeakerSetup::showNoSpeakerLayoutAlert()
{
    if (editor.isClosed())
        return;
    // A second failure would otherwise meet the earlier alert under the same id.
    editor.removeElement(alertId, false);
    const auto background = juce::Colour(0xff8b0000);
    // Scales each colour channel and drops the fraction: red 139 becomes 99, while green and blue
    // stay 0.
    const auto darker = juce::Colour::fromRGB(static_cast<juce::uint8>(background.getRed() * 0.71428573f),
                                              static_cast<juce::uint8>(background.getGreen() * 0.71428573f),
                                              static_cast<juce::uint8>(background.getBlue() * 0.71428573f));
    // Without a dialog there is no parent for the labels, so nothing more is built.
    if (WidgetDialogs::open(editor, alertId, { 520, 200 }, darker, "ALERT") == nullptr)
        return;
    const struct
    {
        const char* id;
        Rect bounds;
        float height;
        std::vector<juce::String> lines;
    } labels[] = {
        { "label_nospeakerlayoutfile_title", { 20, 20, 480, 40 }, 30.0f, { "ALERT" } },
        { OutputGroupIds::nospeakerlayoutfileMsgLabel,
          { 20, 60, 480, 120 },
          14.0f,
          { "The speaker layout restored from the state/DAW preset could not",
            "be loaded. Fall back to stereo. Please make sure that the speaker",
            "layout you want to load is actually stored on this computer." } },
    };
    for (const auto& l : labels)
    {
        KZ::LabelDescription label;
        label.id = l.id;
        label.parent = alertId;
        label.layout = at(l.bounds);
        label.lines = l.lines;
        label.textColour = juce::Colours::white;
        // The font is copied into the callback at this label's height, so the callback does not
        // refer to the loop's data.
        label.setup = [font = editor.font.withHeight(l.height)](KZ::GUILabel& g) {
            g.setFont(font);
            g.setJustification(juce::Justification::centred);
        };
        editor.createElementAndLayout<KZ::GUILabel>(label);
    }
}
