/*
 * Builds the About dialog out of elements that the editor creates and keeps, then shows it. The
 * constructor makes the dialog first, because the images, labels and fields name it as their
 * parent by id. Each settings field is tied to the kernel by a pair of callbacks, one reading the
 * value as text and one storing a typed integer. Closing goes through a posted message that asks
 * the editor to destroy this object, and the destructor then removes the dialog. A serial number
 * tells one window from its successor while such a message is under way.
 */
#include "send/editor/AboutWindow.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "send/PluginProcessor.h"
#include "send/editor/PluginEditor.h"
#include "send/editor/SendEditorIds.h"

#include <cmath>

namespace Pellis
{
namespace
{
using Rect = juce::Rectangle<int>;
constexpr const char* dialogId = SendEditorIds::aboutWindow;
const juce::Colour text = KZ::Palette::accent;

// Makes a layout rule that ignores both of its arguments, so the element keeps the same rectangle
// whatever the size or the referenced elements.
KZ::LayoutRule fixed(int x, int y, int w, int h)
{
    return [=](int, const std::vector<const KZ::AlignerReference*>&) { return Rect(x, y, w, h); };
}

struct Line
{
    const char* id;
    Rect at;
    juce::String line;
    juce::uint8 alpha;
    juce::Justification justification;
    float points; // 0: the editor font as it is
};

void styleField(juce::TextEditor& field)
{
    field.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff232d33));
    field.setColour(juce::TextEditor::textColourId, text);
}

// Numbers start at 1 and rise by one for each window built. The counter has no lock and relies on
// windows being created on the message thread.
int nextSerial()
{
    static int serial = 0;
    return ++serial;
}

// Within 0.0001 of a whole number the decimals are dropped: 5.99999 shows as "6", while 2.5 stays
// "2.5".
juce::String decimalText(float value)
{
    return std::abs(value - std::round(value)) < 1.0e-4f ? juce::String(juce::roundToInt(value)) : juce::String(value);
}
} // namespace

// Cuts off at the decimal point rather than rounding: " -6.7" gives -6.
int AboutWindow::typedInteger(const juce::String& typed)
{
    return typed.trim().getIntValue();
}

AboutWindow::AboutWindow(PluginEditor& owner) : editor(&owner), serial(nextSerial())
{
    KZ::DialogWindowDescription window;
    window.id = dialogId;
    window.layout = fixed(0, 0, 500, 300);
    window.title = "About Tessaril Pellis";
    window.backgroundColour = juce::Colour(0xf2090b0d);
    window.escapeKeyTriggersCloseButton = true;
    // The editor keeps the element and the window holds a weak reference, so dialog reads as null
    // once the element is deleted. That is why later uses test dialog.get() first.
    dialog = editor->createElementAndLayout<KZ::GUIDialogWindow>(window);

    const auto addImage = [this](const char* id, Rect at, Rect region) {
        KZ::ImageDescription image;
        image.id = id;
        image.parent = dialogId;
        image.layout = fixed(at.getX(), at.getY(), at.getWidth(), at.getHeight());
        // Both regions are twice the size of their targets, 370 x 84 for 185 x 42 and 278 x 48 for
        // 139 x 24, so stretching to fit halves them without distortion. Keep that ratio when
        // moving either rectangle.
        image.textures = { { "gui", region, 0 } };
        image.placement = juce::RectanglePlacement::stretchToFit;
        editor->createElementAndLayout<KZ::GUIImage>(image);
    };
    addImage("image_aboutlogo", { 30, 30, 185, 42 }, { 460, 0, 370, 84 });
    addImage("image_aboutlogo2", { 340, 32, 139, 24 }, { 460, 90, 278, 48 });

    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;
    // Captions and small print use alpha 128, the credited names 204. An entry with 0 points falls
    // through to the unchanged editor font in the loop below.
    const Line lines[] = {
        { "label_about1", { 20, 120, 220, 30 }, "Concept & Programming", 128, right, 15.0f },
        { "label_about11", { 260, 120, 220, 30 }, "Morvane Audio DSP Team", 204, left, 18.0f },
        { "label_about2", { 20, 170, 220, 40 }, "GUI Design", 128, right, 15.0f },
        { "label_about21", { 260, 170, 220, 40 }, "Morvane Audio Design Studio", 204, left, 18.0f },
        { "label_about3",
          { 20, 230, 460, 20 },
          juce::String::fromUTF8("\xc2\xa9 2026 Morvane Audio, www.morvaneaudio.com"),
          128,
          left,
          15.0f },
        { "label_about_version",
          { 20, 260, 460, 20 },
          juce::String("Version:  ") + TESSARIL_PELLIS_VERSION + " (Linux)",
          128,
          left,
          15.0f },
        { "label_defaultgain", { 220, 260, 200, 20 }, "Default Pellis Gain: ", 128, right, 0.0f },
        // What the embedded typeface's licence asks the product to say.
        { SendEditorIds::aboutFontLabel,
          { 20, 280, 460, 16 },
          "Inter typeface: SIL Open Font License 1.1",
          128,
          left,
          12.0f },
    };
    for (const auto& l : lines)
        editor->createElementAndLayout<KZ::GUILabel>(KZ::DescriptionBuilding::label(
            l.id, dialogId, l.at, l.line, text.withAlpha(l.alpha), l.justification,
            l.points > 0.0f ? editor->font.withPointHeight(l.points) : editor->font));
    addDefaultGainField();
    if (owner.getProcessor().wrapperType == juce::AudioProcessor::wrapperType_AAX)
        addDelayField();

    if (auto* shown = dialog.get())
    {
        // Deleted later: the dialog is never taken down from inside its own callback.
        shown->onClose.connect(this, [this] {
            // The posted lambda captures no "this", since the window may be gone when it runs. It
            // carries the serial by value and a SafePointer, which turns null if the editor is
            // deleted first.
            juce::Component::SafePointer<PluginEditor> owner(editor);
            const int closing = serial;
            juce::MessageManager::callAsync([owner, closing] {
                // Only the window that closed: a newer one may have replaced it meanwhile.
                if (owner != nullptr && owner->getAboutWindow() != nullptr && owner->getAboutWindow()->getSerial() == closing)
                    owner->closeAboutWindow();
            });
        });
        // Comes last, so the dialog appears with its children in place and its close handler
        // connected.
        shown->show();
    }
}

AboutWindow::~AboutWindow()
{
    // A window replaced or closed with the editor takes its dialog along.
    disconnectAll();
    // Connections are dropped before the dialog is removed, so its signals cannot reach a window
    // that is half destroyed.
    if (auto* open = dialog.get())
        editor->removeElement(*open);
}

// Both callbacks work on the stored setting, so the field keeps no value of its own. After a
// commit the text is read back through shown, which replaces whatever was typed with what was
// really kept.
void AboutWindow::addSettingField(const char* id, int y, std::function<juce::String()> shown,
                                  std::function<void(int)> store)
{
    KZ::TextFieldDescription field;
    field.id = id;
    field.parent = dialogId;
    field.layout = fixed(430, y, 50, 20);
    // The commit handler takes its own copies of shown and store, because the ones captured here
    // belong to a description local to this function. The field is captured by reference, which
    // holds because the signal is a member of that same field.
    field.setup = [this, shown = std::move(shown), store = std::move(store)](KZ::GUITextField& made) {
        styleField(made.textEditor);
        // Stored once, when the field commits (return, or the focus moving
        // away), then shown as the kernel keeps it (clamped, fractions dropped).
        made.textCommitted.connect(this, [&made, shown, store](const juce::String& typed) {
            store(typedInteger(typed));
            made.setText(shown());
        });
        made.setText(shown());
    };
    editor->createElementAndLayout<KZ::GUITextField>(field);
}

void AboutWindow::addDefaultGainField()
{
    // Capturing the kernel by reference relies on the processor outliving its editor, and so this
    // window.
    auto& kernel = editor->getProcessor().getKernel();
    addSettingField(
        SendEditorIds::defaultgainTextField, 260, [&kernel] { return decimalText(kernel.getDefaultGain()); },
        [&kernel](int gainDb) { kernel.setDefaultGain(static_cast<float>(gainDb)); });
}

// Adds the caption and the field as one row at y 230: the label ends at x 420 and the field starts
// at 430.
void AboutWindow::addDelayField()
{
    KZ::LabelDescription label;
    label.id = SendEditorIds::delayLabel;
    label.parent = dialogId;
    label.references = { dialogId };
    label.layout = fixed(320, 230, 100, 20);
    label.lines = { "Sample Delay: " };
    label.textColour = text.withAlpha(static_cast<juce::uint8>(128));
    label.setup = [](KZ::GUILabel& made) { made.setJustification(juce::Justification::centredRight); };
    editor->createElementAndLayout<KZ::GUILabel>(label);

    auto& kernel = editor->getProcessor().getKernel();
    // Negative delays are raised to 0 before they reach the kernel: typing "-5" stores 0, and
    // "12.9" stores 12.
    addSettingField(
        SendEditorIds::delayTextField, 230, [&kernel] { return juce::String(kernel.getSampleDelay()); },
        [&kernel](int samples) { kernel.setSampleDelay(std::max(0, samples)); });
}
} // namespace Pellis
