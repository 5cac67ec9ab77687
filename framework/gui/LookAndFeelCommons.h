#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KZ
{
class PluginEditorCommons;

// The editors' look: one dark colour set, the embedded typeface as the editor
// font, and its own drawing of the toolkit components the elements use. Label
// and menu text is drawn at twice the size and brought to the editor's render
// scale, so it stays sharp on scaled displays. While it exists it is the
// toolkit's default look-and-feel. Message thread only.
class LookAndFeelCommons : public juce::LookAndFeel_V4
{
public:
    // Without font data the toolkit's fonts stay.
    LookAndFeelCommons(PluginEditorCommons* editor, const void* fontData, size_t fontDataSize);
    ~LookAndFeelCommons() override;

    // Over the embedded editor typeface: the editor's font (12 points, kerning
    // 0.025) and the font slots at 12, 12, 13, 12, 11 and 13 points from it.
    static std::unique_ptr<LookAndFeelCommons> makeWithEditorFont(PluginEditorCommons& editor);

    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                       int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;

    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override { return 24; }

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override { return popupMenuFont; }
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox&, juce::Label&) override;

    void drawLabel(juce::Graphics&, juce::Label&) override;

    void fillResizableWindowBackground(juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

    void drawGroupComponentOutline(juce::Graphics&, int w, int h, const juce::String& text, const juce::Justification&,
                                   juce::GroupComponent&) override;

    // `text` set in `font` at twice its height into an image twice `size`,
    // brought to `renderScale` (high-quality resampling) with its alpha raised
    // by 1.3; what labels and menu items draw stretched into their area.
    static juce::Image renderSupersampledText(const juce::String& text, const juce::Font& font, juce::Colour colour,
                                              juce::Justification justification, juce::Point<int> size,
                                              float renderScale, float alphaBoost);

    juce::Font textButtonFont;
    juce::Font titleBarFont;
    juce::Font popupMenuFont;
    // Copies of the editor font for the editor's own use.
    juce::Font editorFontCopy;
    juce::Font editorFontCopy2;
    // The toolkit's default font; the hover hints take theirs from it.
    juce::Font hintFont;

private:
    // The combo box is drawn on the OpenGL surface (its element says so).
    bool isDrawnByOpenGL(const juce::Component& box) const;
    float getEditorRenderScale() const;

    PluginEditorCommons* editor;
};

// Glyph edges lose coverage when text drawn at twice the size is brought
// back down; multiplying every alpha by `factor` (capped at opaque) restores it.
void boostAlpha(juce::Image& image, float factor);
} // namespace KZ
