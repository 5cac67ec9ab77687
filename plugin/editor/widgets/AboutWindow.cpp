/*
 * Builds the whole window in its constructor and takes it down in its destructor. The dialog is
 * made first because the other elements name it as their parent, and it is shown last, once its
 * contents and close handler are in place. Closing passes through the message queue to the owner's
 * callback, while the tour button calls its callback directly.
 */
#include "plugin/editor/widgets/AboutWindow.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/widgets/WidgetIds.h"

namespace
{
using namespace KZ::DescriptionBuilding;
const juce::Colour text = KZ::Palette::accent;
} // namespace

AboutWindow::AboutWindow(KZ::PluginEditorCommons& owner, std::function<void()> closed, std::function<void()> showTour)
    : editor(owner)
{
    KZ::DialogWindowDescription window;
    window.id = dialogId;
    window.layout = fixed(0, 0, 500, 300);
    window.title = "About Tessaril Corvallo";
    window.backgroundColour = juce::Colour(0xf2090b0d);
    window.escapeKeyTriggersCloseButton = true;
    // Held as a weak reference, which turns null if the editor deletes the dialog first; later
    // uses therefore test it.
    dialog = editor.createElementAndLayout<KZ::GUIDialogWindow>(window);

    // The frame's wordmark, drawn from the same picture.
    KZ::ImageDescription logo;
    logo.id = "image_aboutlogo";
    logo.parent = dialogId;
    logo.layout = fixed(30, 30, 184, 38);
    // The cut is 368 by 76 and the layout 184 by 38, exactly half, so stretching keeps the
    // proportions.
    logo.textures = { cut("gui", 2480, 340, 368, 76) };
    logo.placement = juce::RectanglePlacement::stretchToFit;
    editor.createElementAndLayout<KZ::GUIImage>(logo);

    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;
    const auto small = editor.font.withPointHeight(15.0f);
    const auto large = editor.font.withPointHeight(18.0f);
    editor.createElementAndLayout<KZ::GUILabel>(
        label("label_about1", dialogId, { 20, 100, 220, 30 }, "Concept & Programming", text.withAlpha(0.5f), right, small));
    editor.createElementAndLayout<KZ::GUILabel>(
        label("label_about11", dialogId, { 260, 100, 220, 30 }, "Morvane Audio DSP Team", text.withAlpha(0.8f), left, large));
    editor.createElementAndLayout<KZ::GUILabel>(
        label("label_about2", dialogId, { 20, 140, 220, 30 }, "GUI Design", text.withAlpha(0.5f), right, small));
    editor.createElementAndLayout<KZ::GUILabel>(label("label_about21", dialogId, { 260, 140, 220, 30 },
                                                      "Morvane Audio Design Studio", text.withAlpha(0.8f), left, large));
    editor.createElementAndLayout<KZ::GUILabel>(
        label("label_about3", dialogId, { 20, 230, 460, 20 },
              juce::String::fromUTF8("\xc2\xa9 2026 Morvane Audio, www.morvaneaudio.com"), text.withAlpha(0.5f), left, small));
    editor.createElementAndLayout<KZ::GUILabel>(
        label(WidgetIds::aboutVersionLabel, dialogId, { 20, 260, 300, 20 },
              juce::String("Version:  ") + TESSARIL_CORVALLO_VERSION + " (Linux)", text.withAlpha(0.5f), left, small));
    // What the licences of the embedded typeface and head responses ask the product to say.
    const auto credits = editor.font.withPointHeight(12.0f);
    // The second and third entries are one credit over two lines: 194 + 16 = 210, so they touch,
    // while the first stands 2 pixels apart. The labels end at x 310, 10 pixels short of the tour
    // button.
    const struct
    {
        const char* id;
        int y;
        const char* line;
    } credited[] = { { WidgetIds::aboutFontLabel, 176, "Inter typeface: SIL Open Font License 1.1" },
                     { WidgetIds::aboutHrirLabel, 194, "Head responses: KEMAR, MIT Media Lab" },
                     { WidgetIds::aboutHrir2Label, 210, "(Bill Gardner, Keith Martin, 1994)" } };
    for (const auto& c : credited)
        editor.createElementAndLayout<KZ::GUILabel>(
            label(c.id, dialogId, { 20, c.y, 290, 16 }, c.line, text.withAlpha(0.5f), left, credits));

    KZ::ButtonDescription tour;
    tour.id = WidgetIds::aboutTourButton;
    tour.parent = dialogId;
    tour.layout = fixed(320, 186, 160, 28);
    tour.setup = [this, showTour = std::move(showTour)](KZ::GUIButton& button) {
        button.setColour(0, juce::Colour(0xff1a2329));
        button.setColour(1, juce::Colour(0xff232d33));
        button.clicked.connect(this, [showTour](const juce::MouseEvent&) {
            // Calling an empty std::function throws, so a missing callback makes the click do
            // nothing.
            if (showTour)
                showTour();
        });
    };
    editor.createElementAndLayout<KZ::GUIButton>(tour);
    // Its caption on top; clicks go through to the button.
    auto caption = label("label_about_tour", dialogId, { 320, 186, 160, 28 }, "Take the tour again", text,
                         juce::Justification::centred, editor.font.withPointHeight(15.0f));
    // One depth above the button, or the button's fill would cover the caption.
    caption.depth = tour.depth + 1;
    if (auto* made = editor.createElementAndLayout<KZ::GUILabel>(caption))
    {
        // Neither the label nor its children take the mouse; otherwise the caption, which covers
        // the whole button, would swallow its clicks.
        made->labelComponent.setInterceptsMouseClicks(false, false);
        made->labelComponent.toFront(false);
    }

    if (auto* shown = dialog.get())
    {
        // Deleted later: the dialog is never taken down from inside its own callback.
        shown->onClose.connect(this, [closed = std::move(closed), alive = std::weak_ptr<bool>(alive)] {
            // The queued call holds copies and no pointer to this window. `alive` is a weak
            // pointer to a flag owned by the window, so it has expired if the window was destroyed
            // before the message ran, and `closed` is then skipped.
            juce::MessageManager::callAsync([closed, alive] {
                // Only this window: its owner may have replaced or deleted it meanwhile.
                if (! alive.expired() && closed)
                    closed();
            });
        });
        shown->show();
    }
}

AboutWindow::~AboutWindow()
{
    // Disconnecting first means that removing the dialog cannot call back into a half-destroyed
    // window.
    disconnectAll();
    if (auto* open = dialog.get())
        editor.removeElement(*open);
}
