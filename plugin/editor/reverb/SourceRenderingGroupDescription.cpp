/*
 * Appends the records of the source rendering panel to a GUI description: a tab button, a group
 * below it, and a value frame, label, arc and slider per entry of the knob table. Records refer to
 * one another by id, built from the entry's key, so a key changed in the table changes them
 * together. The group is added before the elements that name it as their parent.
 */
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/reverb/ReverbGroupRecords.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "plugin/editor/reverb/SourceRenderingKnobs.h"

namespace ReverbPageDescription
{
namespace
{
using namespace ReverbGroupRecords;
using KZ::DescriptionBuilding::addImage;
using KZ::DescriptionBuilding::firstReference;
using KZ::DescriptionBuilding::fromReference;

constexpr const char* group = ReverbPageIds::sourceRenderingGroup;
constexpr int stretched = juce::RectanglePlacement::stretchToFit;

// The five pieces framing a knob's value field, placed from the field's
// middle piece, which follows the slider's bounds (knob and field).
void addValueFrame(KZ::GUIDescription& d, const juce::String& sliderId)
{
    const juce::String base = ReverbPageIds::eqImageStem + sliderId;
    const auto middle = base + "2";
    // The field is 16 high but a side piece is 10, so two pieces overlap: one covers 0 to 10, the
    // other 6 to 16 from the field's top.
    addImage(d, base + "1", { middle }, group, 3,
             fromReference([](Rect r) { return Rect(r.getX() - 5, r.getY(), 5, 10); }),
             { cut("gui", 120, 600, 10, 20) }, stretched);
    addImage(d, base + "1U", { middle }, group, 3,
             fromReference([](Rect r) { return Rect(r.getX() - 5, r.getY() + 6, 5, 10); }),
             { cut("gui", 120, 620, 10, 20) }, stretched);
    addImage(d, middle, { sliderId }, group, 3, fromReference([](Rect r) {
                 // With slider bounds of 55, 66, 60, 61 the middle piece lands at x 55 + 30 - 22 =
                 // 63 and y 66 + 61 - 15 = 112.
                 return Rect(r.getX() + r.getWidth() / 2 - 22, r.getY() + r.getHeight() - 15, 43, 16);
             }),
             { cut("gui", 130, 600, 20, 40) }, stretched);
    addImage(d, base + "3", { middle }, group, 3,
             fromReference([](Rect r) { return Rect(r.getRight(), r.getY(), 5, 10); }),
             { cut("gui", 150, 600, 10, 20) }, stretched);
    addImage(d, base + "3u", { middle }, group, 3,
             fromReference([](Rect r) { return Rect(r.getRight(), r.getY() + 6, 5, 10); }),
             { cut("gui", 150, 620, 10, 20) }, stretched);
}
} // namespace

void appendSourceRenderingGroup(KZ::GUIDescription& d)
{
    addToggle(d, ReverbPageIds::reverbRenderingButton, ReverbPageIds::reverbDisplayGroup, {}, 3, { 262, 17, 107, 20 },
              { 620, 130, 214, 120 });
    KZ::DescriptionBuilding::addGroup(d, group, { ReverbPageIds::reverbDisplayGroup },
                                      ReverbPageIds::reverbDisplayGroup,
                                      fromReference([](Rect r) { return Rect(0, 46, 767, r.getHeight() - 46); }));
    // Applies to the group just appended, so nothing may add another group in between.
    d.groups.back().depth = 2;

    // A separate pass puts the frames ahead of the labels, arcs and sliders; they name sliders
    // appended by the next loop.
    for (const auto& knob : SourceRenderingKnobs::all)
        addValueFrame(d, juce::String("slider_") + knob.key);
    for (const auto& knob : SourceRenderingKnobs::all)
    {
        const juce::String key(knob.key);
        addLabel(d, "label_" + key, group, { group }, knob.label, knob.labelAtlasWidth, 40, knob.labelText,
                 juce::Justification::centred);
        addArc(d, "drawing_slider_" + key, group, knob.arc);
        addSlider(d, "slider_" + key, group, { group }, 3, knob.knob, knob.field, cut("gui2", 0, 36, 76, 76, 1), 120);
    }
    addToggle(d, ReverbPageIds::directdelayButton, group, { group }, 3, { 640, 60, 59, 39 }, { 1080, 0, 118, 234 });
}
} // namespace ReverbPageDescription
