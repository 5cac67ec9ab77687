/*
 * Connects the spatial EQ's buttons and knobs to a grid of attenuations, direction by band, held
 * by the ReverbManager. The band buttons set the shared band selection; the direction knobs look
 * it up again at each read, write and host gesture, so they need no rewiring when it changes. An
 * index equal to the number of bands or directions stands for all of them. A knob's value is also
 * drawn as a ring, through shader parameters or a painted path. The callbacks are stored in
 * description records and run later, so the page context they hold by reference must outlive them.
 */
#include "framework/gui/ControlAttachment.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLElement.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/reverb/ReverbControlBinding.h"
#include "plugin/editor/reverb/ReverbPage.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "plugin/editor/widgets/ReverbDisplayTabs.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

namespace
{
using namespace ReverbControlBinding;
using Ids = std::vector<juce::String>;

constexpr int numBands = ReverbManager::numBands;
// One past the last band, so it is a valid selection but not a grid index. Loops over cells must
// expand it to 0 up to numBands - 1, and tables indexed by the selection need numBands + 1
// entries.
constexpr int allBands = numBands;
constexpr int numDirections = ReverbManager::numDirections;
constexpr int allDirections = numDirections;

ReverbManager& reverbOf(MainPageContext& pages)
{
    return pages.processor.getReverbManager();
}

const char* const bandHints[] = { "Select 62.5 Hz band", "Select 125 Hz band", "Select 250 Hz band",
                                  "Select 500 Hz band",  "Select 1 kHz band",  "Select 2 kHz band",
                                  "Select 4 kHz band",   "Select 8 kHz band",  "Select 16 kHz band",
                                  "Select all bands" };

// Not a parameter: the band the direction knobs edit. An Alt-press offers
// the front direction of that band, or of every band.
void setUpBandButton(KZ::GUIButton& b, MainPageContext& pages, int band)
{
    KZ::ControlBinding binding;
    // The selection is an int in the ReverbManager while bindings carry floats; small whole
    // numbers survive the conversion exactly, which the equality test below relies on.
    binding.read = [&pages] { return static_cast<float>(reverbOf(pages).spatialEQBandSelection); };
    binding.write = [&pages](float v) { reverbOf(pages).spatialEQBandSelection = static_cast<int>(v); };
    binding.requestAutomation = [&pages, band] {
        if (pages.automationMenu == nullptr)
            return;
        // Band 3 runs from 3 to 3, allBands from 0 to numBands - 1.
        for (int k = band == allBands ? 0 : band; k <= (band == allBands ? numBands - 1 : band); ++k)
            pages.automationMenu->requestParameterAutomation("Front " + ReverbManager::bandText(k), false);
    };
    const auto value = static_cast<float>(band);
    // The first function ignores the on state and returns this button's band, so clicking the
    // selected button again keeps the selection. The second lights the button whose band equals
    // the selection, which makes the band buttons exclusive without a radio group.
    KZ::ButtonAttachment::attach(
        b, std::move(binding), [value](bool) { return value; }, [value](float v) { return v == value; });
    setHint(b, { -40, -30, 150, 40 }, { bandHints[band], "for spatial attenuation." });
}

void setUpOverwriteButton(KZ::GUIButton& b, MainPageContext& pages)
{
    b.toggledByClick.connect(&pages.editor,
                             [&pages](bool on, const juce::MouseEvent&) { reverbOf(pages).spatialEQOverwrite = on; });
    // The flag in the ReverbManager is the state; the button reads it back, so it also follows
    // changes made elsewhere.
    b.setStateCallback([&pages] { return reverbOf(pages).spatialEQOverwrite; });
    setHint(b, { -120, -90, 300, 100 },
            { "If Overwrite is on the ALL slider", "overwrites the values for all 8 directions.",
              "If All Bands are selected each slider overwrites", "the attenuation on its direction for all bands.",
              "If off, all directions/bands are adjusted relatively",
              "maintaining their dB differences with each other." });
}

void setUpResetButton(KZ::GUIButton& b, MainPageContext& pages)
{
    // Cell by cell, so every cell ends at 0 dB whatever the overwrite mode.
    b.clicked.connect(&pages.editor, [&pages](const juce::MouseEvent&) {
        auto& reverb = reverbOf(pages);
        for (int r = 0; r < numDirections; ++r)
            for (int k = 0; k < numBands; ++k)
                reverb.setSpatialEQValue(r, k, 0.0f);
    });
    setHint(b, { -40, -30, 150, 40 }, { "Resets all bands and", "all directions to 0dB." });
}

// One direction knob. The array position is the grid row, so entries can't be reordered without
// changing which cells a knob edits.
struct DirectionKnob
{
    // Also the stem of the related ids: "slider_eqFront" leads to "drawing_slider_eqFront" and
    // "label_eqFront".
    const char* id;
    juce::Rectangle<int> hintBox;
    // First line of the hint; setUpDirectionKnob adds the line that completes the sentence.
    const char* hintLine;
};

// In grid row order; the last is all directions.
const DirectionKnob directionKnobs[] = {
    { "slider_eqFront", { -30, -30, 210, 40 }, "Sets the attenuation for the front" },
    { "slider_eqBack", { -30, -30, 210, 40 }, "Sets the attenuation for the rear" },
    { "slider_eqLeftFront", { -50, -30, 230, 40 }, "Sets the attenuation for the front left" },
    { "slider_eqRightFront", { -10, -30, 230, 40 }, "Sets the attenuation for the front right" },
    { "slider_eqLeftBack", { -10, -30, 230, 40 }, "Sets the attenuation for the rear left" },
    { "slider_eqRightBack", { -50, -30, 230, 40 }, "Sets the attenuation for the rear right" },
    { "slider_eqTop", { -30, -30, 210, 40 }, "Sets the attenuation for the top" },
    { "slider_eqBottom", { -50, -30, 220, 40 }, "Sets the attenuation for the bottom" },
    { "slider_eqAll", { -30, -30, 210, 40 }, "Sets the attenuation for all" },
};

// The cells' range: that of the engine's first spectral band parameter.
int cellIndex()
{
    return QRT3DReverb::getSpectralBandParameterIndex(0, 0, false);
}

float cellMax() { return static_cast<float>(QRT3DReverb::convertFrom0to1(cellIndex(), 1.0)); }
float cellMin() { return static_cast<float>(QRT3DReverb::convertFrom0to1(cellIndex(), 0.0)); }
float proportionOf(float dB) { return static_cast<float>(QRT3DReverb::convertTo0to1(cellIndex(), dB)); }

// The cells' parameter ids a press or release on `row`'s knob covers for `band`.
Ids cellIds(int row, int band)
{
    // Direction is the outer loop, band the inner one. A single row with allBands gives numBands
    // ids, a single row and band gives one.
    Ids ids;
    for (int r = row == allDirections ? 0 : row; r <= (row == allDirections ? numDirections - 1 : row); ++r)
        for (int k = band == allBands ? 0 : band; k <= (band == allBands ? numBands - 1 : band); ++k)
            ids.push_back(ReverbManager::directionText(r) + " " + ReverbManager::bandText(k));
    return ids;
}

// The largest part of the shift d towards the request that keeps every
// covered cell within the range.
float limitShift(const ReverbManager& reverb, int row, int band, float d)
{
    // Each cell may cut d further, never enlarge it, as long as the cells start within the range.
    // For a range of -25 to 0, cells at -3 and -10 and a shift of +5: the first leaves 0 - (-3) =
    // 3, the second reaches -7 and keeps 3. Both move by 3, so their difference of 7 dB remains.
    const float lo = cellMin(), hi = cellMax();
    for (int r = row == allDirections ? 0 : row; r <= (row == allDirections ? numDirections - 1 : row); ++r)
        for (int k = band == allBands ? 0 : band; k <= (band == allBands ? numBands - 1 : band); ++k)
        {
            const float c = reverb.getSpatialEQValue(r, k);
            d = juce::jlimit(lo, hi, c + d) - c;
        }
    return d;
}

// The ring around the knob: centre, sweep from 240 over the top to 120
// degrees, outer and inner radius; the first q of it lit.
struct Arc
{
    float cx, cy, outer, inner;
};

// Shared by the shader and the component path, so a change here moves both rings alike. The larger
// ring belongs to the knob for all directions.
Arc arcOf(int row)
{
    return row == allDirections ? Arc { 62.0f, 75.0f, 62.0f, 58.0f } : Arc { 39.0f, 37.0f, 37.0f, 33.5f };
}

void showOnArc(KZ::GUIDrawing* drawing, int row, float dB)
{
    if (drawing == nullptr)
        return;
    const auto a = arcOf(row);
    // Maps -25 dB to 0 and 0 dB to 1, clamped outside; -10 dB gives 15 / 25 = 0.6. paintArc
    // repeats this formula, and the two must stay equal for both paths to show the same ring.
    const float q = juce::jlimit(0.0f, 1.0f, (dB + 25.0f) / 25.0f);
    if (drawing->isDrawnByOpenGL() && drawing->getGLElement() != nullptr)
    {
        // Centre, angles, radii and lit part are set under one render lock, so they change
        // together as far as the renderer is concerned. The component path below passes no value:
        // its repaint reads the cell again.
        const KZ::ScopedRenderLock lock(drawing->getGLElement()->getHost().getRenderLock());
        drawing->setInstanceParams4(a.cx, a.cy, 240.0f, 120.0f);
        drawing->setInstanceParams3(a.outer, a.inner, q);
    }
    else if (auto* component = drawing->getContentComponent())
        component->repaint();
}

// The ring as the shader draws it, for the component path.
void paintArc(juce::Graphics& g, int row, float dB)
{
    const auto a = arcOf(row);
    const float q = juce::jlimit(0.0f, 1.0f, (dB + 25.0f) / 25.0f);
    // JUCE measures these angles clockwise from the top, so 240 plus a sweep of 240 ends at 480,
    // which is 120 degrees. At q = 0.6 the lit part is 144 degrees long and ends at 24, just right
    // of the top.
    const float start = juce::degreesToRadians(240.0f), sweep = juce::degreesToRadians(240.0f);
    // The stroke is centred on its path, so the path runs midway between the radii: 37 and 33.5
    // give a radius of 35.25 and a thickness of 3.5.
    const float r = (a.outer + a.inner) * 0.5f, thickness = a.outer - a.inner;
    const auto ring = [&](float from, float to, juce::Colour colour) {
        juce::Path p;
        p.addCentredArc(a.cx, a.cy, r, r, 0.0f, from, to, true);
        g.setColour(colour);
        g.strokePath(p, juce::PathStrokeType(thickness));
    };
    ring(start, start + sweep, juce::Colour(35, 44, 50));
    if (q > 0.0f)
        ring(start, start + sweep * q, juce::Colour::fromFloatRGBA(0.698f, 0.898f, 1.0f, 1.0f));
}

void setUpDirectionKnob(KZ::GUISlider& s, MainPageContext& pages, int row)
{
    const auto& k = directionKnobs[row];
    s.setValueToProportionFunction([](int, float v) { return proportionOf(v); });
    s.setProportionToValueFunction(
        [](int, float p) { return static_cast<float>(QRT3DReverb::convertFrom0to1(cellIndex(), p)); });
    // Looked up once, during setup. If the drawing isn't found the pointer is null, which
    // showOnArc accepts, and the knob works without updating a ring.
    auto* arc = dynamic_cast<KZ::GUIDrawing*>(pages.editor.findElement("drawing_" + juce::String(k.id)));
    // The covered parameters are taken from the band selection of each event.
    auto binding =
        hostBinding(pages, [&pages, row] { return cellIds(row, reverbOf(pages).spatialEQBandSelection); }, {});
    // An Alt-press offers nothing here: the band buttons offer the band.
    binding.requestAutomation = nullptr;
    // Row and band may each be the "all" index here, so getSpatialEQValue has to accept one past
    // the grid in both.
    binding.read = [&pages, row] {
        const auto& reverb = reverbOf(pages);
        return reverb.getSpatialEQValue(row, reverb.spatialEQBandSelection);
    };
    const juce::String id = k.id;
    binding.write = [&pages, row, id](float x) {
        auto& reverb = reverbOf(pages);
        const int band = reverb.spatialEQBandSelection;
        // A single cell has no differences to preserve, so the value is passed on without the
        // shift limit.
        if (row != allDirections && band != allBands)
        {
            reverb.setSpatialEQValue(row, band, x);
            return;
        }
        // Several cells: the shift is limited so that none leaves the range,
        // and the knob shows what was reached.
        const float h = reverb.getSpatialEQValue(row, band);
        // The request becomes a shift from the present value h. If h is -4 and 0 is asked for, the
        // shift is 4; a covered cell at -1 under a maximum of 0 cuts it to 1, so the knob stops at
        // -3.
        const float reached = h + limitShift(reverb, row, band, x - h);
        if (auto* self = dynamic_cast<KZ::GUISlider*>(pages.editor.findElement(id)))
            self->setValue(reached, false, false, 0);
        reverb.setSpatialEQValue(row, band, reached);
    };
    // The binding is moved away here, so its read function must be taken from the attachment
    // afterwards, not from the local variable.
    const auto& attachment = KZ::SliderAttachment::attach(s, std::move(binding));
    // Every value the knob takes, polled or edited: the cell's value on the ring.
    s.valueChanged.connect(
        &s, [arc, row, read = attachment.getBinding().read](int, float) { showOnArc(arc, row, read()); });
    s.decimals = 1;
    setValueTextColours(s);
    s.unit = "dB";
    setHint(s, k.hintBox,
            { k.hintLine,
              row == allDirections ? "directions of the selected band(s)." : "direction of the selected band(s)." });
}
} // namespace

void buildSpatialEqGroup(KZ::GUIDescription& description, MainPageContext& pages)
{
    // Must come first: the lookups below search the records this call appends, and an id that
    // isn't found is skipped without notice.
    ReverbPageDescription::appendSpatialEqGroup(description);

    auto& buttons = description.buttons;
    if (auto* record = findRecord(buttons, "button_reverb_reverb_eq"))
        record->setup = [&pages](KZ::GUIButton& b) {
            ReverbDisplayTabs::setUp(b, pages, ReverbDisplayTabs::spatialEq, "group_specFaders");
        };
    // Ids count from 1 while bands count from 0: band 0 is "button_spcFreq1", and the extra last
    // pass is "button_spcFreqAll". The band is captured by value since the setup runs after the
    // loop has moved on.
    for (int band = 0; band <= allBands; ++band)
        if (auto* record = findRecord(buttons, band < allBands ? "button_spcFreq" + juce::String(band + 1)
                                                               : juce::String("button_spcFreqAll")))
            record->setup = [&pages, band](KZ::GUIButton& b) { setUpBandButton(b, pages, band); };
    if (auto* record = findRecord(buttons, "button_spcOverwrite"))
        record->setup = [&pages](KZ::GUIButton& b) { setUpOverwriteButton(b, pages); };
    if (auto* record = findRecord(buttons, "button_spcReset"))
        record->setup = [&pages](KZ::GUIButton& b) { setUpResetButton(b, pages); };

    for (int row = 0; row <= allDirections; ++row)
    {
        const juce::String id = directionKnobs[row].id;
        if (auto* record = findRecord(description.sliders, id))
            record->setup = [&pages, row](KZ::GUISlider& s) { setUpDirectionKnob(s, pages, row); };
        // paintArc gets the value for the band selected at the time of painting, so a repaint is
        // enough after a change of band.
        if (auto* record = findRecord(description.drawings, "drawing_" + id))
            record->paint = [&pages, row](juce::Graphics& g) {
                const auto& reverb = reverbOf(pages);
                paintArc(g, row, reverb.getSpatialEQValue(row, reverb.spatialEQBandSelection));
            };
        if (auto* record = findRecord(description.labels, "label_eq" + id.fromFirstOccurrenceOf("slider_eq", false, false)))
            record->setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centred); };
    }
}
