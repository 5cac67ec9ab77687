#include "plugin/editor/reverb/ReverbPageDescription.h"

#include "framework/gui/DescriptionBuilding.h"

namespace ReverbPageDescription
{
namespace
{
using namespace KZ::DescriptionBuilding;

// The panels show their half-size pictures, never shrunk below them.
constexpr int neverShrunk = juce::RectanglePlacement::onlyIncreaseInSize;

// A slider's knob (part 0) and its value text (part 1).
KZ::LayoutRule knobAndText(Rect knob, Rect text)
{
    return [=](int part, const References&) { return part == 1 ? text : knob; };
}

void addSlider(KZ::GUIDescription& d, const juce::String& id, int depth, KZ::LayoutRule layout,
               std::vector<KZ::StringItem> textures, int textWidth = 100)
{
    KZ::SliderDescription slider;
    slider.id = id;
    slider.parent = "group_reverb_main";
    slider.depth = depth;
    slider.layout = std::move(layout);
    slider.textures = std::move(textures);
    slider.labelAtlas = "dlabels";
    slider.labelRegion = { 0, 0, textWidth, 32 };
    d.sliders.push_back(std::move(slider));
}

void addSwitch(KZ::GUIDescription& d, const juce::String& id, int frameCount, Rect bounds, KZ::StringItem texture)
{
    KZ::ButtonDescription button;
    button.id = id;
    button.parent = "group_reverb_main";
    button.depth = 3;
    button.layout = fixed(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    button.textures = { std::move(texture) };
    button.toggles = true;
    button.frameCount = frameCount;
    d.buttons.push_back(std::move(button));
}

void addLine(KZ::GUIDescription& d, const char* id, Rect bounds)
{
    KZ::DrawingDescription line;
    line.id = id;
    line.parent = "group_reverb_display";
    line.depth = 4;
    line.layout = fixed(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    line.painter = "painter";
    line.paint = [](juce::Graphics& g) { g.fillAll(juce::Colour(0xff232c32)); };
    d.drawings.push_back(std::move(line));
}

KZ::StringItem smallKnob() { return cut("KnobS", 0, 0, 408, 2880, 1); }
} // namespace

void appendPage(KZ::GUIDescription& d)
{
    KZ::ViewportDescription viewport;
    viewport.id = "viewport_reverbParameters";
    viewport.references = { "" };
    viewport.depth = 1;
    viewport.layout = fromReference([](Rect r) { return Rect((r.getWidth() - 1043) / 2, 100, 1043, r.getHeight() - 100); });
    d.viewports.push_back(std::move(viewport));

    // The two panels share a third of the height the viewport has beyond their 626 pixels.
    addGroup(d, "group_reverb_main", { "viewport_reverbParameters" }, "viewport_reverbParameters",
             fromReference([](Rect v) { return Rect(0, (v.getHeight() - 626) / 3 - 3, v.getWidth(), 311); }));
    d.groups.back().depth = 2;
    addImage(d, "image_RevMetal", { "group_reverb_main" }, "viewport_reverbParameters", 1, fromReference([](Rect r) { return r; }),
             { cut("RevBack", 0, 0, 2086, 622) }, neverShrunk);
    addGroup(d, "group_reverb_display", { "viewport_reverbParameters", "group_reverb_main" }, "viewport_reverbParameters",
             [](int, const References& refs) {
                 const auto v = firstReference(refs);
                 const auto main = refs.size() > 1 && refs[1] != nullptr ? refs[1]->getBounds() : Rect();
                 return Rect(0, main.getBottom() - 9 + (v.getHeight() - 626) / 3, v.getWidth(), 315);
             });
    d.groups.back().depth = 2;
    addImage(d, "image_RevDisplay", { "group_reverb_display" }, "viewport_reverbParameters", 1,
             fromReference([](Rect r) { return r; }), { cut("RevBack", 0, 622, 2086, 630) }, neverShrunk);

    addLine(d, "drawing_linerev1", { 14, 51, 741, 2 });
    addLine(d, "drawing_linerev2", { 755, 17, 2, 283 });
    addLine(d, "drawing_linerev3", { 755, 77, 273, 2 });
    addLine(d, "drawing_linerev3c", { 755, 107, 273, 2 });
    addLine(d, "drawing_linerev4", { 755, 267, 273, 2 });

    addSlider(d, "slider_roomSizeX", 5, knobAndText({ 25, 64, 51, 45 }, { 25, 113, 50, 16 }), { smallKnob() });
    addSlider(d, "slider_roomSizeY", 4, knobAndText({ 97, 64, 51, 45 }, { 97, 113, 50, 16 }), { smallKnob() });
    addSlider(d, "slider_roomSizeZ", 4, knobAndText({ 25, 170, 51, 45 }, { 25, 218, 50, 16 }), { smallKnob() });

    // Density 1 to 4 in a 2 x 2 grid; odd numbers cut from one row of the sheet, even ones from the next.
    for (int j = 1; j <= 4; ++j)
        addSwitch(d, "button_complexity" + juce::String(j), 0,
                  { 92 + 30 * ((j - 1) % 2), 173 + 30 * ((j - 1) / 2), 29, 29 },
                  cut("gui", 60 * ((j - 1) / 2), j % 2 == 1 ? 420 : 540, 58, 116, 1));

    const KZ::StringItem modulationDisabled = cut("gui", 2800, 130, 102, 90);
    addSlider(d, "slider_modulationFreq", 5, knobAndText({ 188, 64, 51, 45 }, { 188, 113, 50, 16 }),
              { smallKnob(), modulationDisabled });
    addSlider(d, "slider_modulationAmp", 5, knobAndText({ 188, 170, 51, 45 }, { 188, 218, 50, 16 }),
              { smallKnob(), modulationDisabled });
    addSwitch(d, "button_modulationOn", 2, { 181, 250, 65, 40 }, cut("gui", 260, 90, 130, 320, 1));
    addSlider(d, "slider_freqall", 5, knobAndText({ 278, 84, 103, 94 }, { 294, 218, 60, 16 }),
              { cut("KnobL", 0, 0, 1648, 3008, 1) }, 120);
    addSwitch(d, "button_lateReverberation", 2, { 296, 250, 65, 40 }, cut("gui", 260, 90, 130, 320, 1));

    for (int j = 0; j < 9; ++j)
        addSlider(d, "slider_mfreq" + juce::String(j + 1), 5,
                  knobAndText({ 417 + 52 * j, 54, 36, 225 }, { 408 + 52 * j, 267, 50, 16 }),
                  { cut("gui", 362, 552, 72, 96) });

    addSlider(d, "slider_predelay", 5, knobAndText({ 898, 64, 51, 45 }, { 898, 113, 50, 16 }), { smallKnob() });
    addSlider(d, "slider_wetVol", 5, knobAndText({ 966, 64, 51, 45 }, { 966, 113, 50, 16 }), { smallKnob() });
    addSlider(d, "slider_drywet", 5, knobAndText({ 932, 170, 51, 45 }, { 932, 218, 50, 16 }), { smallKnob() });
    addSwitch(d, "button_dry", 2, { 891, 250, 65, 40 }, cut("gui", 0, 90, 130, 320, 1));
    addSwitch(d, "button_wet", 2, { 958, 250, 65, 40 }, cut("gui", 130, 90, 130, 320, 1));
}

void appendSpatialEqGroup(KZ::GUIDescription&) {}
} // namespace ReverbPageDescription
