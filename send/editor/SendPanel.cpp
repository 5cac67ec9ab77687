/*
 * Builds the send editor's panel as data: appendElements fills a description with groups, images,
 * labels, the name field, meters, buttons and the gain knob, while addResourceDescriptors
 * registers the pictures and shaders they refer to by name. The lambdas stored there run later and
 * read or change the Model through captured raw pointers, so editor and model must outlive the
 * elements. The arc follows the gain on the frame callback that wireElements installs, which needs
 * the elements to exist first. Meter peaks pass through meterFraction, and meterPart places the
 * bars for both the layout and the painted path.
 */
#include "send/editor/SendPanel.h"

#include "framework/core/AudioParameter.h"
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIMetering.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/gui/ToolkitShaders.h"
#include "framework/opengl/OpenGLElement.h"
#include "send/editor/SendAtlases.h"

#include <cmath>
#include <optional>
#include <utility>

namespace SendPanel
{
namespace
{
using namespace KZ::DescriptionBuilding;
using Refs = References;

constexpr int srcAlpha = KZ::OGLShaderDescriptor::blendSourceAlpha;
constexpr int oneMinusSrcAlpha = KZ::OGLShaderDescriptor::blendOneMinusSourceAlpha;
const juce::Colour dark = KZ::Palette::raised;
const juce::Colour text = KZ::Palette::accent;
// Red for a meter's strip in the component path; the OpenGL path has its own red in the "painter0"
// fragment code, so the two change together.
const juce::Colour over { 0xffff0000 };
constexpr int stretched = juce::RectanglePlacement::stretchToFit;
// The knob covers -36 to +36 dB linearly.
constexpr float knobRangeDb = 72.0f;

// The atlas is found by name in SendAtlases::all, so a name missing there trips the assertion.
// Without a lookup the descriptor is still registered, with empty data. An empty `flags` leaves
// its switches as they were.
void addAtlas(KZ::GUIDescription& d, PictureLookup pictures, const char* name,
              std::function<void(KZ::OGLShaderDescriptor&)> flags)
{
    const auto* atlas = KZ::findAtlas(SendAtlases::all, name);
    jassert(atlas != nullptr);
    auto& descriptor = KZ::addAtlasDescriptor(d, *atlas, pictures != nullptr ? pictures(name) : KZ::EmbeddedData {});
    if (flags)
        flags(descriptor);
}

// For shaders with no atlas behind them: plain alpha blending, and the caller sets the switches
// and the fragment code through the returned reference.
KZ::OGLShaderDescriptor& addPlain(KZ::GUIDescription& d, const char* name)
{
    auto& descriptor = d.addDescriptor<KZ::OGLShaderDescriptor>(name);
    descriptor.blendSource = srcAlpha;
    descriptor.blendDestination = oneMinusSrcAlpha;
    return descriptor;
}

KZ::ButtonDescription& addButton(KZ::GUIDescription& d, const char* id, std::vector<juce::String> references,
                                 KZ::LayoutRule layout, KZ::StringItem texture, bool toggles, int frameCount)
{
    // The qualified name is needed: unqualified, the call would find this wrapper, which hides the
    // toolkit's function. The returned reference lets callers attach `setup` afterwards.
    return KZ::DescriptionBuilding::addButton(d, id, std::move(references), "group_main", 5, std::move(layout),
                                              { std::move(texture) }, toggles, frameCount);
}

void addLabel(KZ::GUIDescription& d, const char* id, KZ::LayoutRule layout, std::vector<KZ::StringItem> textures,
              std::vector<juce::String> lines, juce::Justification justification)
{
    KZ::LabelDescription label;
    label.id = id;
    label.parent = "group_main";
    label.depth = 3;
    label.layout = std::move(layout);
    label.textures = std::move(textures);
    label.lines = std::move(lines);
    label.textColour = text;
    label.setup = [justification](KZ::GUILabel& l) { l.setJustification(justification.getFlags()); };
    d.labels.push_back(std::move(label));
}

// A dark rounded strip, twice the element's size, drawn into "labels".
std::function<void(KZ::GUIImage&)> roundedStrip(int w, int h, float corner)
{
    // The picture is painted when the setup runs, not when the description is built, so the sizes
    // are copied into the lambda. The name field's back is 150 by 20 and asks for 300 by 40.
    return [=](KZ::GUIImage& image) {
        juce::Image picture(juce::Image::ARGB, w, h, true);
        juce::Graphics g(picture);
        g.setColour(dark);
        g.fillRoundedRectangle(picture.getBounds().toFloat(), corner);
        image.setImage(picture, "labels");
    };
}

void setFieldColours(juce::TextEditor& editor, juce::Colour background)
{
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::backgroundColourId, background);
    editor.setColour(juce::TextEditor::textColourId, text);
    // The text colour id affects only text entered later; what is already in the editor has to be
    // recoloured.
    editor.applyColourToAllText(text);
}

// No parameter reads as 0 dB, which puts the arc at its middle.
float gainDbOf(KZ::AudioParameter* gain)
{
    return gain != nullptr ? gain->getConvertedValue() : 0.0f;
}

// The arc around the knob: outer and inner radius, value 0..1; centre and the
// 270 degrees from lower left clockwise to lower right.
void updateArc(KZ::PluginEditorCommons* editor, float gainDb)
{
    // Null for a missing editor, a missing element or one of another type; the arc is then left
    // alone.
    auto* arc = editor != nullptr ? dynamic_cast<KZ::GUIDrawing*>(editor->findElement("drawing_slider_gain")) : nullptr;
    if (arc == nullptr)
        return;
    arc->setInstanceParams4(30.0f, 30.0f, 225.0f, 135.0f);
    // Only an OpenGL arc with a live instance takes the fraction. Otherwise the component
    // repaints, and paintArc gets the gain from the model itself.
    if (arc->isDrawnByOpenGL() && arc->getGLElement() != nullptr && arc->getInstanceId() >= 0)
    {
        const KZ::ScopedRenderLock lock(arc->getGLElement()->getHost().getRenderLock());
        // -36 dB gives 0, 0 dB gives 0.5 and +36 dB gives 1; +12 dB gives 12 / 72 + 0.5, about
        // 0.667.
        arc->setInstanceParams3(25.0f, 23.0f, gainDb / knobRangeDb + 0.5f);
    }
    else if (auto* component = arc->getContentComponent())
        component->repaint();
}

// The painted arc of the component path, as the ring shader draws it.
void paintArc(juce::Graphics& g, float fraction)
{
    const juce::Point<float> centre { 30.0f, 30.0f };
    // JUCE counts arc angles clockwise from twelve o'clock: 225 degrees is the lower left, and 270
    // more end at 495, which is 135, the lower right. updateArc hands the shader the same two
    // ends.
    const float start = juce::degreesToRadians(225.0f), range = juce::degreesToRadians(270.0f);
    const auto ring = [&](float from, float to, juce::Colour colour) {
        juce::Path p;
        // A stroke 2 wide on radius 24 covers 23 to 25, the radii updateArc gives the shader.
        p.addCentredArc(centre.x, centre.y, 24.0f, 24.0f, 0.0f, from, to, true);
        g.setColour(colour);
        g.strokePath(p, juce::PathStrokeType(2.0f));
    };
    // The whole dark ring goes first and the lit part over it. A fraction of 0 or less lights
    // nothing, and the limit keeps a gain above +36 dB from running past the end.
    ring(start, start + range, dark);
    if (fraction > 0.0f)
        ring(start, start + range * juce::jlimit(0.0f, 1.0f, fraction), juce::Colour::fromFloatRGBA(0.698f, 0.898f, 1.0f, 1.0f));
}

void addKnob(KZ::GUIDescription& d, Model* model)
{
    KZ::DrawingDescription arc;
    arc.id = "drawing_slider_gain";
    arc.parent = "group_main";
    arc.depth = 4;
    // The centre is 175 + 30, 180 + 30, that is 205, 210, the same as the knob's 186 + 19, 191 +
    // 19. Move one and the other has to follow; a new size also changes the centre 30, 30 in
    // updateArc and paintArc.
    arc.layout = fixed(175, 180, 60, 60);
    // The descriptor's name from addResourceDescriptors; `paint` is the counterpart for the
    // component path.
    arc.painter = "sliderarc";
    arc.paint = [model](juce::Graphics& g) {
        if (model != nullptr)
            paintArc(g, gainDbOf(model->getGainParameter()) / knobRangeDb + 0.5f);
    };
    d.drawings.push_back(std::move(arc));

    KZ::SliderDescription knob;
    knob.id = "slider_gain";
    knob.parent = "group_main";
    knob.depth = 3;
    // Part 0 is the knob itself, cut below from a picture of 76 pixels for its 38; any other part
    // gets the 50 by 16 box centred under it.
    knob.layout = [](int part, const Refs&) { return part == 0 ? Rect(186, 191, 38, 38) : Rect(180, 234, 50, 16); };
    knob.textures = { cut("gui2", SendAtlases::knobX, SendAtlases::knobY, SendAtlases::knobSize, SendAtlases::knobSize, 1) };
    knob.labelAtlas = "labels";
    knob.labelRegion = { 0, 0, 100, 32 };
    knob.setup = [model](KZ::GUISlider& s) {
        s.setHint({ -20, -30, 180, 40 }, "labels", { "Adjust the gain", "of the signal sent." }, {});
        // One picture that turns.
        s.setInstanceFrame(0, 1, 1, nullptr, 3);
        // 45 and 315 degrees, counted from the picture's pointer straight down: 270 degrees of
        // turn from lower left to lower right, like the arc. 0 dB lands on 180, straight up.
        s.setRotaryParameters(0.7853982f, 5.497787f, false);
        // These two must stay each other's inverse, or a value would shift on its way through the
        // knob: +12 dB becomes 0.667, and 0.667 * 72 - 36 is +12 again.
        s.setValueToProportionFunction([](int, float value) { return value / knobRangeDb + 0.5f; });
        s.setProportionToValueFunction([](int, float proportion) { return proportion * knobRangeDb - knobRangeDb / 2.0f; });
        auto* gain = model != nullptr ? model->getGainParameter() : nullptr;
        // The arc follows the parameter on its own frame (see wireElements).
        s.setValueSource([gain](int) { return gainDbOf(gain); });
        // -1 stands for no parameter, when the model is null or has none to give.
        s.attachToParameter(gain != nullptr ? gain->getParameterIndex() : -1);
        s.unit = "dB";
        if (auto* box = s.getTextField())
        {
            setFieldColours(box->textEditor, juce::Colours::transparentBlack);
            box->textEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        }
    };
    d.sliders.push_back(std::move(knob));
}

void addMeters(KZ::GUIDescription& d, KZ::PluginEditorCommons* editor, Model* model)
{
    KZ::MeteringDescription meters;
    meters.id = "metering";
    meters.parent = "group_main";
    meters.depth = 6;
    // The count is asked for at layout time, since the channels are not known when the description
    // is built. Until the element exists it is 0, and meterPart then answers with the whole area.
    meters.layout = [editor](int part, const Refs&) {
        auto* self = editor != nullptr ? dynamic_cast<KZ::GUIMetering*>(editor->findElement("metering")) : nullptr;
        return meterPart(self != nullptr ? static_cast<int>(self->getMeters().size()) : 0, part);
    };
    // Names of descriptors, not of elements, although the bars' descriptor shares its name with
    // the element.
    meters.barElementName = "metering";
    meters.indicatorElementName = "painter0";
    meters.indicatorValue = 0.0f;
    meters.indicatorOverValue = 1.0f;
    meters.getMeterCount = [model] { return model != nullptr ? model->getNumInputChannels() : 0; };
    // Reading uses the peak up: takeMeterPeak covers the time since the last read, so a second
    // reader of a channel would take peaks away from this meter.
    meters.getLevel = [model](int channel) { return model != nullptr ? meterFraction(model->takeMeterPeak(channel)) : 0.0f; };
    meters.setup = [](KZ::GUIMetering& m) {
        // Only without OpenGL: the component lies over the surface.
        m.paintFunction = [](juce::Graphics& g, KZ::GUIMetering& self) {
            if (self.isDrawnByOpenGL())
                return;
            const int n = static_cast<int>(self.getMeters().size());
            // meterPart answers in the panel's coordinates, while the component paints from its
            // own corner.
            const auto origin = self.getBounds().getPosition();
            for (int i = 0; i < n; ++i)
            {
                // Meter i owns part 2i + 1 for its bar and 2i + 2 for its strip: meter 0 has 1 and
                // 2, meter 3 has 7 and 8.
                const auto bar = meterPart(n, 2 * i + 1) - origin;
                const auto strip = meterPart(n, 2 * i + 2) - origin;
                const auto& state = self.getMeters()[static_cast<size_t>(i)];
                g.setColour(dark);
                g.fillRect(bar);
                g.setColour(state.over ? over : dark);
                g.fillRect(strip);
                g.setColour(text);
                // The bar fills from the bottom: 110 pixels at level 0.444 light 49.
                const int lit = juce::roundToInt(static_cast<float>(bar.getHeight()) * state.level);
                g.fillRect(bar.withTop(bar.getBottom() - lit));
            }
        };
    };
    d.meterings.push_back(std::move(meters));
}
} // namespace

float meterFraction(float peak)
{
    // A NaN or infinite peak counts as silence, and the floor keeps the logarithm away from zero.
    const float p = std::isfinite(peak) ? std::max(peak, 0.000001f) : 0.000001f;
    // The square leaves the loud end more of the bar: a peak of 0.1 is -20 dB, 0.667 of the range,
    // shown as 0.444. The top is not limited here: a peak of 2 gives about 1.21.
    const float f = std::max(20.0f * std::log10(p), -60.0f) / 60.0f + 1.0f;
    return f * f;
}

juce::Rectangle<int> meterPart(int n, int k)
{
    // At most 74 meters to a row: 74 need one row, 75 need two. perRow rounds up too, so 75 make
    // rows of 38 and 37.
    const int rows = n > 0 ? (n + 73) / 74 : 1;
    const int perRow = n > 0 ? (n + rows - 1) / rows : 1;
    // The height of one row: 120 for one, 60 - 10 + 5 = 55 for two, 40 - 15 + 5 = 30 for three.
    // With the gaps of 10 or 15 added in y0, two and three rows fill the 120 exactly.
    const int c = n > 0 ? 120 / rows - 5 * rows + 5 : 120;
    if (k <= 0 || n <= 0)
        return { 310, 135, 150, c };
    const int g = (k - 1) / 2;
    const int r = g / perRow;
    const int column = g - r * perRow;
    // The last row may be shorter and is centred by its own count: with 75 meters the first row
    // starts at x 328 and the second at 329.
    const int m = std::min(perRow, n - r * perRow);
    // One pixel stays free beside each bar, and no bar is wider than 30: two meters get 30 each
    // instead of 74 and start at x 354.
    const int w = std::min((150 - perRow) / perRow, 30);
    const int x0 = (150 - m * (w + 1)) / 2 + 310;
    const int y0 = 135 + r * (c + (rows > 2 ? 15 : 10));
    const int x = x0 + column * (w + 1);
    return (k % 2) == 1 ? Rect(x, y0 + 10, w, c - 10) : Rect(x, y0, w, 5);
}

void wireElements(KZ::PluginEditorCommons& editor, Model& model)
{
    // Looked up once and kept by the callback. If the elements do not exist yet, no callback is
    // installed.
    auto* arc = dynamic_cast<KZ::GUIDrawing*>(editor.findElement("drawing_slider_gain"));
    if (arc == nullptr)
        return;
    // A knob bound to its parameter never asks its value source: the arc
    // follows the parameter (and a new instance of its own) on the frame.
    arc->onFrame = [arc, owner = &editor, &model, shown = std::optional<std::pair<float, int>>()]() mutable {
        // `shown` starts empty, so the first frame updates the arc; later frames do so only when
        // the gain or the instance id has changed.
        const std::pair<float, int> now { gainDbOf(model.getGainParameter()), arc->getInstanceId() };
        if (shown == now)
            return;
        shown = now;
        updateArc(owner, now.first);
    };
}

void addResources(KZ::GUIDescription& description, KZ::PluginEditorCommons& editor, PictureLookup pictures)
{
    auto sizes = std::make_unique<KZ::EditorSizeDescription>();
    sizes->fixedSize = true;
    sizes->useOpenGL = true;
    sizes->sizes = { Rect(0, 0, width, height) };
    description.sizeSettings = std::move(sizes);
    editor.setBounds(editor.getX(), editor.getY(), width, height);
    description.lookAndFeel = KZ::LookAndFeelCommons::makeWithEditorFont(editor);
    addResourceDescriptors(description, pictures);
}

void addResourceDescriptors(KZ::GUIDescription& d, PictureLookup pictures)
{
    // Elements refer to these descriptors by name, so renaming one here means renaming its uses in
    // the cuts, painters and setups.
    addAtlas(d, pictures, "background", {});
    addAtlas(d, pictures, "gui", [](KZ::OGLShaderDescriptor& f) {
        f.useTranslation = f.useRotation = f.useVisibility = f.useClipWindow = f.useOverlayColour = true;
        f.useUniformsTexture = f.useFadeAlpha = true;
    });
    auto& bars = addPlain(d, "metering");
    bars.useVisibility = bars.useScreenPosition = bars.useFloatVec4 = true;
    bars.fragmentCode = KZ::ToolkitShaders::meteringFragmentCode;
    // The over strip: dark, red once its meter reached full scale.
    auto& strips = addPlain(d, "painter0");
    strips.useVisibility = strips.useFloatValue = true;
    // floatV parts the two indicator values of addMeters, 0 and 1, at 0.5.
    strips.fragmentCode = [] {
        return juce::String("    color = floatV > 0.5 ? vec4(1.0, 0.0, 0.0, 1.0)"
                            " : vec4(35.0 / 255.0, 44.0 / 255.0, 50.0 / 255.0, 1.0);\n");
    };
    auto& ring = addPlain(d, "sliderarc");
    // The vec3 and the vec4 are the shapes updateArc fills: the radii with the fraction, and the
    // centre with the angles.
    ring.useVisibility = ring.useScreenPosition = ring.useFloatVec3 = ring.useFloatVec4 = true;
    ring.fragmentCode = [] { return KZ::ToolkitShaders::sliderArcFragmentCode(); };
    addAtlas(d, pictures, "gui2", [](KZ::OGLShaderDescriptor& f) {
        f.useTranslation = f.useRotation = f.useVisibility = f.useUniformsTexture = f.useFadeAlpha = true;
    });
    // A target, not an atlas: its content comes at run time, from label texts and the painted
    // strips.
    auto& labels = d.addDescriptor<KZ::OGLTargetDescriptor>("labels");
    labels.useTranslation = labels.useVisibility = true;
}

void appendElements(KZ::GUIDescription& d, KZ::PluginEditorCommons* editor, Model* model)
{
    const std::vector<juce::String> main { "group_main" };
    addGroup(d, "group_main", { "" }, "", fromReference([](Rect r) { return r; }));

    addFramedGround(d, "group_main");

    const auto opensAbout = [editor, model](KZ::GUIButton& button) {
        if (editor != nullptr && model != nullptr)
            button.clicked.connect(editor, [model](const juce::MouseEvent&) { model->openAboutWindow(); });
    };
    addButton(d, "button_aboutWindow", {}, fixed(51, 51, 185, 42), cut("gui", 460, 0, 370, 84), false, 0).setup =
        opensAbout;
    // Placed from the group's right edge: in a group 500 wide it runs from 310 to 449 and leaves
    // 51, the margin the other about button has on the left.
    addButton(d, "button_aboutWindow2", main, fromReference([](Rect r) { return Rect(r.getWidth() - 190, 57, 139, 24); }),
              cut("gui", 460, 90, 278, 48), false, 0)
        .setup = opensAbout;

    // The display: a nine-piece rounded frame; its bottom row hangs under the middle row.
    addGroup(d, "group_display", {}, "group_main", fixed(27, 124, 446, 144));
    // In the group of 446 by 144 the centre piece is 436 by 134 and ends at y 139. The bottom
    // pieces take the rectangle of the image they name and fill 139 to 144.
    addSlices(
        d, "group_display", 1,
        {
            { "image_OptList_tlc", nullptr, [](Rect) { return Rect(0, 0, 5, 5); }, cut("gui", 0, 0, 10, 10) },
            { "image_OptList_t", nullptr, [](Rect r) { return Rect(5, 0, r.getWidth() - 10, 5); },
              cut("gui", 10, 0, 430, 10) },
            { "image_OptList_trc", nullptr, [](Rect r) { return Rect(r.getWidth() - 5, 0, 5, 5); },
              cut("gui", 440, 0, 10, 10) },
            { "image_OptList_l", nullptr, [](Rect r) { return Rect(0, 5, 5, r.getHeight() - 10); },
              cut("gui", 0, 10, 10, 1280) },
            { "image_OptList_c", nullptr, [](Rect r) { return Rect(5, 5, r.getWidth() - 10, r.getHeight() - 10); },
              cut("gui", 10, 10, 430, 1280) },
            { "image_OptList_r", nullptr, [](Rect r) { return Rect(r.getWidth() - 5, 5, 5, r.getHeight() - 10); },
              cut("gui", 440, 10, 10, 1280) },
            { "image_OptList_blc", "image_OptList_r", [](Rect r) { return Rect(0, r.getBottom(), 5, 5); },
              cut("gui", 0, 1290, 10, 10) },
            { "image_OptList_b", "image_OptList_c", [](Rect r) { return Rect(5, r.getBottom(), r.getWidth(), 5); },
              cut("gui", 10, 1290, 430, 10) },
            { "image_OptList_brc", "image_OptList_r", [](Rect r) { return Rect(r.getX(), r.getBottom(), 5, 5); },
              cut("gui", 440, 1290, 10, 10) },
        });

    addLabel(d, "label_name", fixed(20, 150, 100, 20), { cut("labels", 0, 0, 200, 40) }, { "Pellis Name:" },
             juce::Justification::centredRight);
    addImage(d, "img_separator", {}, "group_main", 2, fixed(295, 130, 2, 133), {}, stretched, roundedStrip(4, 270, 1.0f));
    addImage(d, "img_nameback", {}, "group_main", 2, fixed(130, 150, 150, 20), {}, stretched, roundedStrip(300, 40, 5.0f));

    KZ::TextFieldDescription name;
    name.id = "textfield_name";
    name.parent = "group_main";
    name.depth = 3;
    name.layout = fixed(130, 149, 150, 20);
    name.textures = { cut("labels", 0, 0, 300, 40) };
    name.maxLength = 18;
    name.setup = [model](KZ::GUITextField& field) {
        setFieldColours(field.textEditor, juce::Colours::transparentBlack);
        if (model == nullptr)
            return;
        // A name goes to the link once, when the field commits (return, or the
        // focus moving away), not at every keystroke; only a new text is a rename.
        // A longer name from elsewhere shows cut to the field's length; the cut is no rename.
        field.textCommitted.connect(&field, [model, &field](const juce::String& committed) {
            // A name of 20 letters shows as its first 18. Committed untouched, that text differs
            // from the name but is its beginning at full field length, so `cut` holds and the long
            // name stays.
            const auto text = committed.substring(0, field.maxLength);
            const auto current = model->getInstanceName();
            const bool cut = text.length() == field.maxLength && current.length() > text.length()
                             && current.startsWith(text);
            if (text != current && ! cut)
                model->setInstanceName(text);
        });
        // Should this count as a commit, no rename follows: the text is the model's own name or
        // its cut beginning.
        field.setText(model->getInstanceName());
    };
    d.textFields.push_back(std::move(name));

    addMeters(d, editor, model);
    // Centred on the meter area: 95 + 100 is 195, and so is 135 + 60.
    addLabel(d, "label_noAudio", fixed(310, 95, 150, 200), {},
             { "Audio is currently not being", "processed on this channel." }, juce::Justification::centred);

    addButton(d, "button_pass", {}, fixed(37, 238, 100, 20), cut("gui", 460, 150, 200, 120, 1), true, 1).setup =
        [editor, model](KZ::GUIButton& button) {
            button.setHint({ 10, -30, 200, 40 }, "labels", { "Activate to let audio also pass", "through to the plugin output." },
                           {});
            if (editor == nullptr || model == nullptr)
                return;
            // The model holds the state: the button asks for it here and only passes a click's new
            // state on.
            button.setStateCallback([model] { return model->getPassThrough(); });
            button.toggledByClick.connect(editor, [model](bool on, const juce::MouseEvent&) { model->setPassThrough(on); });
        };

    addLabel(d, "label_gain", fixed(20, 190, 100, 20), { cut("labels", 0, 0, 200, 40) }, { "Pellis Gain:" },
             juce::Justification::centredRight);
    addKnob(d, model);
}
} // namespace SendPanel
