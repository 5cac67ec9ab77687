#include "plugin/editor/sources/SourceSetupDialog.h"

#include "framework/core/PluginStateHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIChannelAssignment.h"
#include "framework/gui/GUIColourSelector.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUIPanner.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "link/ConnectionManager.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/sources/SourceDialogPictures.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetPictures.h"
#include "plugin/model/SourceData.h"
#include "plugin/model/SourceDefaults.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
using WidgetDialogs::fixed;

constexpr const char* countSliderId = "slider_sourceSetup_channelcount";
constexpr const char* gridId = "sourceSetup_channelselector";
constexpr const char* sendNoticeId = "label_sourceSetup_send";
constexpr const char* inputBoxId = "comboBox_sourceSetup_input";
constexpr const char* nameFieldId = "textField_sourceSetup_name";
constexpr const char* listenerDirectionId = "comboBox_sourceSetup_ldir";
const juce::Colour textColour = KZ::Palette::accent;
const juce::Colour background { 0xf2090b0d };

// Rows of the count slider's mapping: count 1..256 over proportion 0..1.
float countToProportion(int, float count) { return (count - 1.0f) / 255.0f; }
float proportionToCount(int, float p) { return std::floor(255.0f * p + 1.0f); }

int sliderCount(KZ::GUISlider& slider) { return static_cast<int>(proportionToCount(0, slider.getProportion(0))); }

void addLabel(KZ::PluginEditorCommons& editor, const char* id, juce::Rectangle<int> r, const juce::String& line,
              std::function<void(KZ::GUILabel&)> setup = {})
{
    KZ::LabelDescription label;
    label.id = id;
    label.parent = SourceSetupDialog::dialogId;
    label.layout = fixed(r);
    label.lines = { line };
    label.textColour = textColour;
    label.setup = std::move(setup);
    editor.createElementAndLayout<KZ::GUILabel>(label);
}

KZ::ButtonDescription pictureButton(const SourceDialogPictures::Piece& piece, juce::Rectangle<int> r, int depth)
{
    KZ::ButtonDescription button;
    button.id = piece.name;
    button.parent = SourceSetupDialog::dialogId;
    button.layout = fixed(r);
    button.depth = depth;
    button.frameCount = 1;
    button.textures = { { "gui", piece.region, 1 } };
    return button;
}

KZ::ComboBoxDescription choiceBox(const char* id, juce::Rectangle<int> r)
{
    KZ::ComboBoxDescription box;
    box.id = id;
    box.parent = SourceSetupDialog::dialogId;
    box.layout = fixed(r);
    box.depth = 2;
    box.style = juce::Justification::left;
    return box;
}

KZ::DrawingDescription roundedBack(const char* id, juce::Rectangle<int> r, juce::Colour colour)
{
    KZ::DrawingDescription drawing;
    drawing.id = id;
    drawing.parent = SourceSetupDialog::dialogId;
    drawing.layout = fixed(r);
    drawing.painter = "painter";
    drawing.paint = [w = r.getWidth(), h = r.getHeight(), colour](juce::Graphics& g) {
        g.setColour(colour);
        g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 3.0f);
    };
    return drawing;
}
} // namespace

SourceSetupDialog::SourceSetupDialog(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p)
{
    // Emitted under the kernel lock: only bookkeeping here, the window goes later.
    processor.getSourcesManager().sourceRemoved.connect(this, [this](int removed) {
        if (source < 0)
            return;
        if (removed == source)
        {
            source = -1;
            identity = nullptr;
            close();
        }
        else if (removed < source)
            --source;
    });
    // Sources rebuilt as a whole (a layout for all of them, Classic mode) are other sources.
    processor.getSourcesManager().objectsChanged.connect(this, [this](bool, int) {
        if (source >= 0 && processor.getSourcesManager().getSource(source) != identity)
        {
            source = -1;
            identity = nullptr;
            close();
        }
    });
    processor.getStateHandler().afterRestore.connect(this, [this] {
        source = -1;
        identity = nullptr;
        close();
    });
}

SourceSetupDialog::~SourceSetupDialog()
{
    *alive = false;
}

bool SourceSetupDialog::isOpen() const
{
    return editor.findElement(dialogId) != nullptr;
}

SourceData* SourceSetupDialog::resolve(int s) const
{
    if (s < 0 || s != source)
        return nullptr;
    auto* data = processor.getSourcesManager().getSource(s);
    return data != nullptr && data == identity ? data : nullptr;
}

int SourceSetupDialog::getSource() const
{
    return isOpen() && resolve(source) != nullptr ? source : -1;
}

void SourceSetupDialog::postToDialog(std::function<void()> action)
{
    juce::Component::SafePointer<KZ::PluginEditorCommons> owner(&editor);
    juce::MessageManager::callAsync([owner, flag = alive, action = std::move(action)] {
        if (*flag && owner != nullptr && ! owner->isClosed())
            action();
    });
}

void SourceSetupDialog::close()
{
    postToDialog([this] {
        if (isOpen())
            editor.removeElement(dialogId, false);
    });
}

void SourceSetupDialog::show(int s)
{
    auto* data = processor.getSourcesManager().getSource(s);
    if (data == nullptr)
        return;
    // One dialog under one id: an open one (perhaps of another source) goes first.
    if (isOpen())
        editor.removeElement(dialogId, false);
    source = s;
    identity = data;
    build();
}

void SourceSetupDialog::build()
{
    auto* dialog = WidgetDialogs::open(editor, dialogId, { 520, 420 }, background, "Source Setup");
    if (dialog == nullptr)
        return;
    buildNameRow();
    buildInputRow();
    buildObjectRows();
    buildGrid();
    buildPositioningRow();
    buildColourRow();
    connectModel();
    updateEnabling();
}

void SourceSetupDialog::buildNameRow()
{
    addLabel(editor, "label_sourceSetup_name", { 20, 20, 120, 20 }, "Name:");
    const struct
    {
        const char* id;
        juce::Rectangle<int> r;
        const WidgetPictures::Piece& piece;
    } frame[] = { { "image_ssname_1", { 90, 20, 5, 20 }, WidgetPictures::nameLeft },
                  { "image_ssname_2", { 95, 20, 180, 20 }, WidgetPictures::nameMiddle },
                  { "image_ssname_3", { 275, 20, 5, 20 }, WidgetPictures::nameRight } };
    for (const auto& f : frame)
    {
        KZ::ImageDescription image;
        image.id = f.id;
        image.parent = dialogId;
        image.layout = fixed(f.r);
        image.depth = 3;
        image.textures = { { "gui", f.piece.region, 0 } };
        image.placement = juce::RectanglePlacement::stretchToFit;
        editor.createElementAndLayout<KZ::GUIImage>(image);
    }

    KZ::TextFieldDescription name;
    name.id = nameFieldId;
    name.parent = dialogId;
    name.layout = fixed({ 90, 19, 190, 20 });
    name.depth = 5;
    name.maxLength = 18;
    // A field that has the focus hands its text over when it is destroyed, perhaps after this.
    name.onTextCommitted = [this, flag = alive](const juce::String& text) {
        if (*flag)
            applyName(text);
    };
    if (auto* field = editor.createElementAndLayout<KZ::GUITextField>(name))
    {
        field->textEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        field->textEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field->textEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        field->textEditor.setColour(juce::TextEditor::textColourId, textColour);
        field->textEditor.applyColourToAllText(textColour);
        field->setText(SourceDefaults::shownName(processor.getSourcesManager(), source));
    }
}

void SourceSetupDialog::buildInputRow()
{
    addLabel(editor, "label_sourceSetup_inp", { 260, 20, 80, 20 }, "Input:",
             [](KZ::GUILabel& label) { label.setJustification(juce::Justification::centredRight); });
    auto box = choiceBox(inputBoxId, { 350, 20, 150, 20 });
    box.onSelect = [this](int item) { chooseInput(item); };
    box.selectedIndex = [this] {
        return resolve(source) != nullptr ? processor.getSourcesManager().getSourceSendIndex(source) : 0;
    };
    box.setup = [](KZ::GUIComboBox& b) {
        b.setHint({ -100, 10, 280, 50 }, "hlabels",
                  { "Select here whether the audio for this source", "shall come from the audio inputs of Tessaril",
                    "or from one of the Send plugins in this session." },
                  {});
    };
    editor.createElementAndLayout<KZ::GUIComboBox>(box);
    rebuildInputChoices();
}

void SourceSetupDialog::buildObjectRows()
{
    addLabel(editor, "label_sourceSetup_format", { 20, 60, 220, 20 }, "Number of Objects:");

    KZ::SliderDescription count;
    count.id = countSliderId;
    count.parent = dialogId;
    count.depth = 1;
    count.layout = [](int part, const std::vector<const KZ::AlignerReference*>&) {
        return part == 1 ? juce::Rectangle<int>(250, 59, 30, 20) : juce::Rectangle<int>(160, 60, 0, 20);
    };
    count.setup = [this](KZ::GUISlider& slider) {
        slider.setValueToProportionFunction(countToProportion);
        slider.setProportionToValueFunction(proportionToCount);
        slider.setValueSource([this](int) {
            return resolve(source) != nullptr ? static_cast<float>(identity->getNumObjects()) : 1.0f;
        });
        slider.userValueChanged.connect(this, [this](int, float) { applyObjectCount(source); });
        slider.setNumberOfSteps(255);
        if (auto* field = slider.getTextField())
        {
            field->textEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
            field->textEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
            field->textEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
            field->textEditor.setColour(juce::TextEditor::textColourId, textColour);
            field->textEditor.applyColourToAllText(textColour);
        }
    };
    if (auto* slider = editor.createElementAndLayout<KZ::GUISlider>(count))
        slider->setValue(static_cast<float>(identity->getNumObjects()), false, false);

    editor.createElementAndLayout<KZ::GUIDrawing>(
        roundedBack("drawing_chancount_back", { 250, 60, 30, 20 }, KZ::Palette::raised));

    const struct
    {
        const SourceDialogPictures::Piece& piece;
        juce::Rectangle<int> r;
        int depth;
        juce::Rectangle<int> hint;
        std::vector<juce::String> lines;
        std::function<void()> action;
    } buttons[] = {
        { SourceDialogPictures::addObject, { 170, 60, 30, 20 }, 1, { -10, -10, 180, 20 },
          { "Add an object to the source." }, [this] { stepObjectCount(1); } },
        { SourceDialogPictures::removeObject, { 210, 60, 30, 20 }, 1, { -50, -10, 250, 20 },
          { "Remove the last object from the source." }, [this] { stepObjectCount(-1); } },
        { SourceDialogPictures::layoutMenu, { 300, 60, 65, 20 }, 0, { -100, -40, 300, 50 },
          { "Select a speaker layout from one of the", "files on disk and position the objects of this",
            "source so that each source represents a speaker." },
          [this] { showSpeakerLayoutMenu(source, SourceDialogPictures::layoutMenu.name); } },
        { SourceDialogPictures::layoutSave, { 375, 60, 65, 20 }, 0, { -140, -50, 280, 90 },
          { "Save the current positions of the objects", "of this source as a speaker layout. Important,",
            "the distances of the objects are not saved!", "Only their azimuth and elevation in relation",
            "to the listener are saved." },
          [this] { saveSpeakerLayout(source); } },
    };
    for (const auto& b : buttons)
    {
        auto button = pictureButton(b.piece, b.r, b.depth);
        button.setup = [this, hint = b.hint, lines = b.lines, action = b.action](KZ::GUIButton& made) {
            made.setHint(hint, "hlabels", lines, {});
            made.clicked.connect(this, [action](const juce::MouseEvent&) { action(); });
        };
        editor.createElementAndLayout<KZ::GUIButton>(button);
    }
}

void SourceSetupDialog::buildGrid()
{
    editor.createElementAndLayout<KZ::GUIDrawing>(
        roundedBack("drawing_sourcessetup_back", { 20, 100, 480, 200 }, juce::Colour(0x80232c32)));

    auto assign = pictureButton(SourceDialogPictures::autoAssign, { 30, 110, 110, 20 }, 9);
    assign.setup = [this](KZ::GUIButton& made) {
        made.setHint({ -10, -60, 270, 70 }, "hlabels",
                     { "Automatically assign the inputs of the plugin", "to the objects of this source starting with the",
                       "selected input of the first source or the", "first free plugin input." },
                     {});
        made.clicked.connect(this, [this](const juce::MouseEvent&) {
            auto& sources = processor.getSourcesManager();
            if (resolve(source) != nullptr && sources.getSourceSendIndex(source) == 0)
                sources.autoAssignInputChannels(source);
        });
    };
    editor.createElementAndLayout<KZ::GUIButton>(assign);

    auto& sources = processor.getSourcesManager();
    KZ::ChannelAssignmentDescription grid;
    grid.id = gridId;
    grid.parent = dialogId;
    grid.depth = 5;
    grid.margins = { 0, 0, 10, 10 };
    grid.keepContentAtMargins = true;
    grid.horizontalScrollBar = true;
    grid.verticalScrollBar = true;
    grid.layout = [](int part, const std::vector<const KZ::AlignerReference*>&) {
        switch (part)
        {
            case 0: return juce::Rectangle<int>(20, 100, 470, 200);
            case 1: return juce::Rectangle<int>(149, 112, 340, 20);
            case 2: return juce::Rectangle<int>(30, 135, 110, 160);
            case 3: return juce::Rectangle<int>(150, 137, 340, 160);
            default: return juce::Rectangle<int>();
        }
    };
    grid.getChannelNames = [this, &sources] {
        return resolve(source) != nullptr ? sources.getObjectNames(source) : std::vector<juce::String>();
    };
    grid.getAvailableInputs = [this, &sources] {
        const int count = sources.getNumInputChannels ? sources.getNumInputChannels() : 0;
        std::vector<bool> available(static_cast<size_t>(std::max(0, count)), false);
        if (resolve(source) != nullptr)
        {
            const auto free = sources.getFreeInputChannels(source);
            for (int i = 0; i < count; ++i)
                available[static_cast<size_t>(i)] = free[i];
        }
        return available;
    };
    grid.getAssignedInputs = [this, &sources] {
        return resolve(source) != nullptr ? sources.getObjectChannelList(source) : std::vector<int>();
    };
    grid.inputLabelBounds = [](int a, const auto&) { return juce::Rectangle<int>(130 + 30 * a, 10, 24, 18); };
    grid.channelNumberBounds = [](int a, const auto&) { return juce::Rectangle<int>(10, 37 + 30 * a, 30, 28); };
    grid.channelNameBounds = [](int a, const auto&) { return juce::Rectangle<int>(40, 39 + 30 * a, 80, 20); };
    grid.tickBoxBounds = [](int r, int c, const auto&) { return juce::Rectangle<int>(130 + 30 * c, 40 + 30 * r, 20, 20); };
    grid.setupInputLabel = [&sources](KZ::GUILabel& label, int input) {
        const auto type = sources.getInputChannelTypeName ? sources.getInputChannelTypeName(input) : juce::String();
        label.setHint({ -198, -30, 160, 20 }, {}, { type.isNotEmpty() ? type : juce::String(input + 1) }, dialogId);
    };
    if (auto* made = editor.createElementAndLayout<KZ::GUIChannelAssignment>(grid))
    {
        made->inputAssigned.connect(this, [this, &sources](int object, int input) {
            if (resolve(source) != nullptr)
                sources.setObjectInputChannel(source, object, input);
        });
        made->channelRenamed.connect(this, [this, &sources](int object, const juce::String& name) {
            if (auto* data = resolve(source))
            {
                sources.setObjectName(source, object, name);
                data->formatName = "Custom";
                refreshSourcesList(source);
            }
        });
    }

    // In the grid's place while a send feeds the source: which send it is.
    KZ::LabelDescription notice;
    notice.id = sendNoticeId;
    notice.parent = dialogId;
    notice.depth = 6;
    notice.layout = fixed({ 30, 170, 460, 60 });
    notice.lines = { {}, {} };
    notice.textColour = textColour;
    notice.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centred); };
    editor.createElementAndLayout<KZ::GUILabel>(notice);
}

void SourceSetupDialog::buildPositioningRow()
{
    addLabel(editor, "label_sourceSetup_pos", { 20, 320, 200, 20 }, "Source position relates to:");
    auto& sources = processor.getSourcesManager();

    auto positioning = choiceBox("comboBox_sourceSetup_positioning", { 200, 320, 90, 20 });
    positioning.items = { "Room", "Listener" };
    positioning.selectedIndex = [this, &sources] {
        return resolve(source) != nullptr && sources.isSourceSphericalPositioning(source) ? 1 : 0;
    };
    positioning.onSelect = [this, &sources](int item) {
        if (resolve(source) != nullptr)
            sources.setSourceSphericalPositioning(source, item == 1);
    };
    positioning.setup = [](KZ::GUIComboBox& b) {
        b.setHint({ -100, -60, 280, 70 }, "hlabels",
                  { "Objects can be positioned in relation to either", "the room or the listener. If listener is selected",
                    "the objects keep their position relative to the", "listener when the listener is moving around." },
                  {});
    };
    editor.createElementAndLayout<KZ::GUIComboBox>(positioning);

    auto direction = choiceBox(listenerDirectionId, { 300, 320, 160, 20 });
    direction.items = { "Position only", "Position & Orientation" };
    // Polled every frame, so the box follows the positioning without a signal of its own.
    direction.selectedIndex = [this, &sources] {
        const bool valid = resolve(source) != nullptr;
        const bool listenerRelated = valid && sources.isSourceSphericalPositioning(source);
        if (auto* box = editor.find<KZ::GUIComboBox>(listenerDirectionId))
        {
            box->setInteractive(listenerRelated);
            box->setAlpha(listenerRelated ? 1.0f : 0.0f);
        }
        return valid && sources.isSourceRelativePositioning(source) ? 1 : 0;
    };
    direction.onSelect = [this, &sources](int item) {
        if (resolve(source) != nullptr)
            sources.setSourceRelativePositioning(source, item == 1);
    };
    direction.setup = [](KZ::GUIComboBox& b) {
        b.setHint({ -100, -60, 270, 70 }, "hlabels",
                  { "If objects are positioned in relation to the", "listener you can select if this only takes the",
                    "listener position into account or also", "it's orientation (Yaw, Pitch, Roll)." },
                  {});
    };
    editor.createElementAndLayout<KZ::GUIComboBox>(direction);
}

void SourceSetupDialog::buildColourRow()
{
    KZ::ColourSelectorDescription colour;
    colour.id = "colourSelector_sourceSetup";
    colour.parent = dialogId;
    colour.layout = fixed({ 20, 360, 480, 40 });
    if (auto* selector = editor.createElementAndLayout<KZ::GUIColourSelector>(colour))
    {
        // The pure hue: a dark or pale source colour still starts at full saturation and brightness.
        selector->setHue(identity->colour.getHue(), false);
        selector->colourChanged.connect(this, [this](const juce::Colour& c) { setSourceColour(source, c); });
    }
}

void SourceSetupDialog::connectModel()
{
    // The dialog element receives: the connections end with it.
    auto* dialog = editor.findElement(dialogId);
    if (dialog == nullptr)
        return;
    auto& sources = processor.getSourcesManager();
    sources.sourceConnectionChanged.connect(dialog, [this](int) { updateEnabling(); });
    // Routing changes may come from the grid's own tick boxes: it is rebuilt after they return.
    sources.sourcesChanged.connect(dialog, [this] {
        if (gridRebuildPosted)
            return;
        gridRebuildPosted = true;
        postToDialog([this] {
            gridRebuildPosted = false;
            if (auto* grid = editor.find<KZ::GUIChannelAssignment>(gridId))
                grid->rebuild();
        });
    });
    processor.channelsChanged.connect(dialog, [this] {
        if (auto* grid = editor.find<KZ::GUIChannelAssignment>(gridId))
            grid->rebuild();
    });
    if (auto* button = editor.findElement(SourceDialogPictures::layoutMenu.name))
        identity->formatHandler.layoutChanged.connect(button, [this] { refreshObjectCount(source); });

    // The link announces with its own mutex held, which the audio road takes
    // after the kernel lock: whatever follows runs after it is released.
    auto& link = processor.getConnectionManager();
    const auto later = [this] {
        postToDialog([this] {
            if (! isOpen() || resolve(source) == nullptr)
                return;
            rebuildInputChoices();
            if (auto* field = editor.find<KZ::GUITextField>(nameFieldId))
                field->setText(SourceDefaults::shownName(processor.getSourcesManager(), source));
        });
    };
    link.clientListChanged.connect(dialog, later);
    link.configurationChanged.connect(dialog, [later](int) { later(); });
    link.instanceNameChanged.connect(dialog, [later](std::int64_t, const juce::String&) { later(); });
}

void SourceSetupDialog::applyName(const juce::String& name)
{
    auto& sources = processor.getSourcesManager();
    // Committing the number an unnamed source shows leaves it unnamed.
    if (resolve(source) == nullptr || name.substring(0, 18) == SourceDefaults::shownName(sources, source))
        return;
    sources.setSourceName(source, name.substring(0, 18));
    refreshSourcesList(source);
}

void SourceSetupDialog::rebuildInputChoices()
{
    auto* box = editor.find<KZ::GUIComboBox>(inputBoxId);
    if (box == nullptr || resolve(source) == nullptr)
        return;
    auto& sources = processor.getSourcesManager();
    box->clear();
    box->addItem("Tessaril");
    const auto sends = sources.getSends ? sources.getSends() : std::vector<SourcesManager::SendInfo>();
    const int others = sources.countObjectsExcept(source);
    for (size_t k = 0; k < sends.size(); ++k)
    {
        box->addItem(juce::String(k + 1) + ": " + sends[k].name);
        // A send whose objects would take the total above the limit is offered, not chosen.
        if (sends[k].numObjects > 0 && sends[k].numObjects + others > maxObjects)
            box->setItemEnabled(static_cast<int>(k) + 1, false);
    }
    box->setSelectedItemIndex(sources.getSourceSendIndex(source), false);
    updateEnabling();
}

void SourceSetupDialog::chooseInput(int item)
{
    if (resolve(source) == nullptr)
        return;
    auto& sources = processor.getSourcesManager();
    // The model adapts the objects to the send and announces the change (updateEnabling follows).
    sources.setSourceSendConnection(source, item);
    if (auto* box = editor.find<KZ::GUIComboBox>(inputBoxId))
        box->setSelectedItemIndex(sources.getSourceSendIndex(source), false);
    refreshSourcesList(source);
    if (auto* field = editor.find<KZ::GUITextField>(nameFieldId))
        field->setText(SourceDefaults::shownName(processor.getSourcesManager(), source));
}

void SourceSetupDialog::updateEnabling()
{
    if (resolve(source) == nullptr)
        return;
    const bool own = processor.getSourcesManager().getSourceSendIndex(source) == 0;
    if (auto* slider = editor.find<KZ::GUISlider>(countSliderId))
    {
        slider->refreshFromSource();
        slider->setEnabledState(own, true, 1.0f);
        slider->setAlpha(own ? 1.0f : 0.5f);
    }
    for (const auto* piece : { &SourceDialogPictures::addObject, &SourceDialogPictures::removeObject,
                               &SourceDialogPictures::layoutSave, &SourceDialogPictures::autoAssign })
        if (auto* button = editor.find<KZ::GUIButton>(piece->name))
        {
            button->setInteractive(own);
            // The auto-assign button goes with the grid; the others only dim.
            button->setAlpha(own ? 1.0f : piece == &SourceDialogPictures::autoAssign ? 0.0f : 0.5f);
        }
    if (auto* grid = editor.find<KZ::GUIChannelAssignment>(gridId))
    {
        grid->rebuild();
        grid->setInteractive(own);
        grid->setAlpha(own ? 1.0f : 0.0f);
    }
    if (auto* notice = editor.find<KZ::GUILabel>(sendNoticeId))
    {
        auto& sources = processor.getSourcesManager();
        const int send = sources.getSourceSendIndex(source);
        const auto sends = sources.getSends ? sources.getSends() : std::vector<SourcesManager::SendInfo>();
        if (send > 0 && send <= static_cast<int>(sends.size()))
            notice->setText({ "Send " + juce::String(send) + ": " + sends[static_cast<size_t>(send - 1)].name
                                  + " feeds this source:",
                              "its objects play that send's channels." },
                            true);
        notice->setVisible(! own, 0);
    }
}

void SourceSetupDialog::applyObjectCount(int s)
{
    auto& sources = processor.getSourcesManager();
    auto* data = isOpen() ? resolve(s) : nullptr;
    auto* slider = data != nullptr ? editor.find<KZ::GUISlider>(countSliderId) : nullptr;
    // Only the dialog's own source takes the slider's count.
    if (slider != nullptr)
    {
        const int wanted = sliderCount(*slider);
        const int excess = std::max(0, wanted + sources.countObjectsExcept(s) - maxObjects);
        const int n = std::max(0, wanted - excess);
        SourceDefaults::setNumObjects(sources, s, n);
        slider->setValue(static_cast<float>(n), false, false);
        if (auto* grid = editor.find<KZ::GUIChannelAssignment>(gridId))
            grid->rebuild();
        data->formatName = "Custom";
    }
    refreshSourcesList(s);
}

void SourceSetupDialog::refreshObjectCount(int s)
{
    if (isOpen() && resolve(s) != nullptr)
        if (auto* slider = editor.find<KZ::GUISlider>(countSliderId))
            slider->setValue(static_cast<float>(processor.getSourcesManager().getNumObjects(s)), false, false);
    applyObjectCount(s);
}

void SourceSetupDialog::stepObjectCount(int delta)
{
    // A send sets the count of the source it feeds.
    const bool own = resolve(source) != nullptr && processor.getSourcesManager().getSourceSendIndex(source) == 0;
    auto* slider = own ? editor.find<KZ::GUISlider>(countSliderId) : nullptr;
    if (slider == nullptr)
        return;
    const int n = juce::jlimit(1, maxObjects, sliderCount(*slider) + delta);
    slider->setValue(static_cast<float>(n), true, true);
}

void SourceSetupDialog::setSourceColour(int s, juce::Colour colour)
{
    auto& sources = processor.getSourcesManager();
    if (sources.getSource(s) == nullptr)
        return;
    sources.setSourceColour(s, colour);
    if (auto* list = editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList))
        list->updateRow(s);
    if (auto* panner = editor.find<KZ::GUIPanner>("panner"))
        panner->updateNow();
}

PresetMenuContext SourceSetupDialog::makeSpeakerLayoutContext(int s)
{
    auto& sources = processor.getSourcesManager();
    auto* data = sources.getSource(s);
    PresetMenuContext context(data != nullptr ? data->formatHandler.getPresetHandler() : nullptr, &editor);
    context.menuLookAndFeel = &editor.getLookAndFeel();
    if (data == nullptr)
        return context;
    // The menu and the chooser outlive this call: they find the source again by index and identity.
    const auto stillThere = [&sources, s, data] { return sources.getSource(s) == data; };
    context.itemFilter = [&sources, s, stillThere](const juce::File& file) {
        if (! stillThere())
            return false;
        if (sources.getSourceSendIndex(s) > 0)
            return true;
        // A file that does not parse cannot be loaded: it is listed, not offered.
        const auto xml = juce::parseXML(file);
        if (xml == nullptr)
            return false;
        return xml->getIntAttribute("numChannels", 0) + sources.countObjectsExcept(s) <= maxObjects;
    };
    context.load = [stillThere, data](const juce::File& file) {
        if (! stillThere() || ! data->formatHandler.loadFile(file))
            return false;
        data->formatName = file.getFileNameWithoutExtension();
        return true;
    };
    context.save = [stillThere, data](const juce::File& file) {
        if (! stillThere())
            return false;
        auto* handler = data->formatHandler.getPresetHandler();
        return handler != nullptr && handler->savePreset(file);
    };
    return context;
}

void SourceSetupDialog::showSpeakerLayoutMenu(int s, const juce::String& targetId)
{
    if (processor.getSourcesManager().getSource(s) == nullptr)
        return;
    auto* target = editor.findElement(targetId);
    PresetWidget::showPresetListMenu(makeSpeakerLayoutContext(s),
                                     target != nullptr ? target->getContentComponent() : nullptr);
}

void SourceSetupDialog::saveSpeakerLayout(int s)
{
    if (processor.getSourcesManager().getSource(s) == nullptr)
        return;
    PresetWidget::showSavePresetDialog(makeSpeakerLayoutContext(s));
}

void SourceSetupDialog::refreshSourcesList(int s)
{
    if (auto* list = editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList))
    {
        list->updateContent();
        if (s >= 0)
            list->updateRow(s);
    }
}
