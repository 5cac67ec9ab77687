/*
 * Describes the reverb page's meter panel as data. appendMeterGroup adds the group record first,
 * then its children: labels, selectors, combo boxes, two meterings and the instance name field.
 * Positions that depend on a mode are stored as rules that ask the shared MeterLayoutFlags
 * whenever they run, so a changed flag shows at the next layout without new records. The
 * arithmetic for the meters sits in outputMeterPart and binauralMeterPart, which work from their
 * arguments alone. The binaural meters and the instance name label take their place from the
 * output meters' bounds, which reach them through their references.
 */
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUILabel.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/output/OutputGroupsDescription.h"

#include <algorithm>

namespace OutputGroupsDescription
{
namespace
{
using namespace KZ::DescriptionBuilding;
using Flags = std::shared_ptr<const MeterLayoutFlags>;

constexpr const char* group = OutputGroupIds::reverbMeterDisplayGroup;

// Tests the function before calling it, as calling an empty std::function throws
// std::bad_function_call.
bool ask(const std::function<bool()>& flag)
{
    return flag && flag();
}

bool classic(const Flags& f) { return f != nullptr && ask(f->classic); }
bool binaural(const Flags& f) { return f != nullptr && ask(f->binaural); }
bool registered(const Flags& f) { return f != nullptr && ask(f->registered); }
// A null pointer, an unset function and a negative count all give 0, which outputMeterPart lays
// out as one area without bars.
int outputChannels(const Flags& f) { return f != nullptr && f->outputChannels ? std::max(0, f->outputChannels()) : 0; }

// A missing or null reference gives an empty rectangle at 0, 0, so a layout rule can still return
// a result without its references.
Rect referenceAt(const References& refs, size_t k)
{
    return refs.size() > k && refs[k] != nullptr ? refs[k]->getBounds() : Rect();
}

// Rounds up for a >= 0: ceilDiv(5, 2) is (5 + 2 - 1) / 2 = 3. A divisor of 0 or less gives 0
// instead of a division by zero.
int ceilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}

void addLabel(KZ::GUIDescription& d, const char* id, int depth, KZ::LayoutRule layout, int cellWidth,
              std::vector<juce::String> lines, juce::Colour colour, int justification = -1,
              std::vector<juce::String> references = {})
{
    appendLabel(d, id, group, depth, std::move(layout), cellWidth, std::move(lines), colour, justification,
                std::move(references));
}

void addSelectorButton(KZ::GUIDescription& d, const char* id, KZ::LayoutRule layout)
{
    addButton(d, id, {}, group, 1, std::move(layout), { cut("gui", 3290, 390, 50, 40) }, false, 1);
}

void addComboBox(KZ::GUIDescription& d, const char* id, Rect bounds, int cellWidth, std::vector<juce::String> items)
{
    KZ::ComboBoxDescription box;
    box.id = id;
    box.parent = group;
    box.depth = 14;
    box.layout = fixed(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    box.textures = { cut("blabels", 0, 0, cellWidth, 40) };
    box.items = std::move(items);
    d.comboBoxes.push_back(std::move(box));
}
} // namespace

// Callers pass a cellWidth of twice the label's width, and the cell is 40 high for a row of 20: a
// label 110 wide takes a 220 x 40 cell.
void appendLabel(KZ::GUIDescription& d, const char* id, const char* parent, int depth, KZ::LayoutRule layout,
                 int cellWidth, std::vector<juce::String> lines, juce::Colour colour, int justification,
                 std::vector<juce::String> references)
{
    std::vector<KZ::StringItem> cell;
    if (cellWidth > 0)
        cell = { cut("blabels", 0, 0, cellWidth, 40) };
    KZ::DescriptionBuilding::addLabel(d, id, std::move(references), parent, depth, std::move(layout), std::move(cell),
                                      std::move(lines), colour, justification);
}

// Spreads n bars over as few rows as the width allows, then gets row, column and position from the
// part number. For a 280 x 315 area, no flags and n = 2: gw = 260, m = 205, t = 129, so there is
// one row and bars are 30 wide. Part 1 is { 109, 100, 30, 195 }, part 2 its strip { 109, 90, 30, 5
// }, and part 3 the second bar at x = 140.
juce::Rectangle<int> outputMeterPart(int part, int n, juce::Rectangle<int> area, bool c, bool b, bool r)
{
    // The binaural pair costs 60 units of width: in a 280 wide area the output meters then end at
    // 210 and the pair spans 220 to 260.
    const int gw = area.getWidth() - (b ? 80 : 20);
    const int m = area.getHeight() - 110;
    // Bars are at least one unit wide with one unit between them; a narrower
    // area than two units still holds one per row.
    const int t = std::max(1, ceilDiv(gw, 2) - 1);
    const int rows = n > 0 ? ceilDiv(n, t) : 1;
    // Rows beyond the first cost each row 5 units apiece: with m = 205 one row is 205 high, two
    // rows are 102 - 5 = 97 each.
    const int rowHeight = m / rows - 5 * rows + 5;
    if (n <= 0 || part <= 0)
    {
        // Classic mode moves the top down by 30 and takes 30 off the height, so the bottom edge
        // stays put; registered lifts the bottom by 40 to make room for the instance name. From y
        // = 90 a height of 205 ends at 295, or at 255 when registered.
        const int h = n <= 0 ? m : rowHeight;
        return { 10, 90 + (c ? 30 : 0), gw, h - (r ? 40 : 0) - (c ? 30 : 0) };
    }
    // n and rows are both at least 1 from here on, so per is too and can be divided by.
    const int per = ceilDiv(n, rows);
    const int bw = std::min((gw - per) / per, 30);
    const int k = (part - 1) / 2;
    const int row = k / per;
    // The last row may hold fewer bars and is centred by its own count: 131 bars in two rows make
    // 66 and 65.
    const int inRow = std::min(per, n - per * row);
    const int x = (gw - (bw + 1) * inRow) / 2 + 10 + (k - row * per) * (bw + 1);
    const int y0 = row * ((rows > 2 ? 15 : 10) + rowHeight);
    // A bar starts 10 below its strip's top: 5 for the strip and 5 of gap. Its height is 10 less
    // to match, so its bottom meets that of part 0 when there is one row.
    if (part % 2 == 1)
        return { x, y0 + 100 + (c ? 30 : 0), bw, rowHeight - (r ? 50 : 10) - (c ? 30 : 0) };
    return { x, y0 + (c ? 120 : 90), bw, 5 };
}

// Repeats the vertical arithmetic of outputMeterPart, so the pair lines up with a single row of
// output meters. At height 315 part 0 is 315 - 180 + 70 = 205 high without flags and 135 with
// both. A change to the offsets in one function needs the same change in the other.
juce::Rectangle<int> binauralMeterPart(int part, juce::Rectangle<int> area, juce::Rectangle<int> outputs, bool c, bool r)
{
    const int e = outputs.getRight() + 10;
    const int d = area.getHeight();
    const int extra = (c ? 0 : 30) + (r ? 0 : 40);
    if (part < 1)
        return { e, c ? 120 : 90, 40, d - 180 + extra };
    // Integer division pairs a bar with its strip: parts 1 and 2 are at e, parts 3 and 4 at e +
    // 20, with one unit between the 19 wide meters.
    const int x = e + 20 * ((part - 1) / 2);
    if (part % 2 == 1)
        return { x, c ? 130 : 100, 19, d - 190 + extra };
    return { x, c ? 120 : 90, 19, 5 };
}

// The rules that read flags each hold a copy of the shared pointer, which keeps the flags alive as
// long as the rules. A null pointer is allowed and gives the layout without extra rows or
// channels.
void appendMeterGroup(KZ::GUIDescription& d, Flags flags)
{
    KZ::GroupDescription meters;
    meters.id = group;
    meters.references = { ReverbPageIds::reverbDisplayGroup };
    meters.parent = ReverbPageIds::reverbDisplayGroup;
    meters.depth = 2;
    meters.style = 1;
    // Takes the space right of x = 757: a parent 1037 wide leaves 280, and the selectors end at
    // 270.
    meters.layout = fromReference([](Rect r) { return Rect(757, 0, r.getWidth() - 757, 315); });
    d.groups.push_back(std::move(meters));

    const int centredLeft = juce::Justification::centredLeft;
    // The output-format row moves down by one row in Classic mode, under the input-format row.
    const auto formatRow = [flags](int x, int y, int w, int h) {
        return KZ::LayoutRule([=](int, const References&) { return Rect(x, y + (classic(flags) ? 30 : 0), w, h); });
    };
    addLabel(d, OutputGroupIds::formatMeterpageLabel, 14, formatRow(10, 51, 110, 20), 220, { "Output Format:" },
             captionColour);
    addLabel(d, OutputGroupIds::speakersetupSelectormeterpageTextLabel, 3, formatRow(115, 50, 135, 20), 270, { "" },
             textColour, centredLeft);
    addImage(d, OutputGroupIds::speakersetupSelectormeterpageTextImage, {}, group, 1500, formatRow(250, 50, 20, 20), {},
             juce::RectanglePlacement::stretchToFit);
    addSelectorButton(d, OutputGroupIds::speakerSetupSelectorMeterpageButton, formatRow(110, 50, 160, 20));

    // The input-format row is fixed at the place the output-format row has outside Classic mode;
    // in Classic mode the latter moves from y = 50 to 80.
    addLabel(d, OutputGroupIds::informatMeterpageLabel, 14, fixed(10, 51, 100, 20), 200, { "Input Format:" },
             captionColour);
    addLabel(d, OutputGroupIds::inspeakersetupSelectormeterpageTextLabel, 3, fixed(115, 50, 135, 20), 270, { "" },
             textColour, centredLeft);
    addImage(d, OutputGroupIds::inspeakersetupSelectormeterpageTextImage, {}, group, 1500, fixed(250, 50, 20, 20), {},
             juce::RectanglePlacement::stretchToFit);
    addSelectorButton(d, OutputGroupIds::inspeakerSetupSelectorMeterpageButton, fixed(110, 50, 160, 20));

    addLabel(d, "label_mode_meterpage", 14, fixed(10, 18, 50, 20), 100, { "Mode:" },
             captionColour);
    addComboBox(d, OutputGroupIds::modeMeterpageComboBox, { 50, 17, 70, 20 }, 140, { "Object", "Classic" });
    addLabel(d, "label_bmode_meterpage", 14, fixed(130, 18, 50, 20), 100, { "Binaural:" },
             captionColour);
    addComboBox(d, OutputGroupIds::bmodeMeterpageComboBox, { 185, 17, 85, 20 }, 170,
                { "Off", "Torel - R", "Torel - E", "Torel - O" });
    addLabel(d, OutputGroupIds::noAudioLabel, 3, fixed(65, 95, 150, 200), 0,
             { "Audio is currently not being", "processed on this channel." }, textColour,
             juce::Justification::centred);

    KZ::MeteringDescription output;
    output.id = OutputGroupIds::outputMeter;
    output.references = { group };
    output.parent = group;
    output.depth = 60;
    output.barElementName = "metering";
    output.indicatorElementName = "painter";
    output.layout = [flags](int part, const References& refs) {
        return outputMeterPart(part, outputChannels(flags), referenceAt(refs, 0), classic(flags), binaural(flags),
                               registered(flags));
    };
    // The same source as n in the layout above, so the number of meters and the parts laid out for
    // them agree.
    output.getMeterCount = [flags] { return outputChannels(flags); };
    d.meterings.push_back(std::move(output));

    KZ::MeteringDescription ears;
    ears.id = OutputGroupIds::outputBinMeter;
    // The order matters: the layout reads the group as reference 0 and the output meters, whose
    // right edge it starts from, as reference 1.
    ears.references = { group, OutputGroupIds::outputMeter };
    ears.parent = group;
    ears.depth = 60;
    ears.barElementName = "metering";
    ears.indicatorElementName = "painter";
    ears.layout = [flags](int part, const References& refs) {
        return binauralMeterPart(part, referenceAt(refs, 0), referenceAt(refs, 1), classic(flags), registered(flags));
    };
    ears.getMeterCount = [] { return 2; };
    d.meterings.push_back(std::move(ears));

    // Placed from the output meters' bottom, so it follows their height: a bottom at 255 puts the
    // label at 280 to 300 in the 315 high group.
    addLabel(d, OutputGroupIds::instanceNameMeterpageLabel, 14,
             fromReference([](Rect r) { return Rect(10, r.getBottom() + 25, 120, 20); }), 240, { "Instance Name:" },
             captionColour, -1, { OutputGroupIds::outputMeter });
    KZ::TextFieldDescription name;
    name.id = OutputGroupIds::instanceNameMeterpageTextField;
    name.references = { group, OutputGroupIds::instanceNameMeterpageLabel };
    name.parent = group;
    name.depth = 15;
    name.layout = [](int, const References& refs) { return Rect(110, referenceAt(refs, 1).getY() - 2, 160, 20); };
    name.maxLength = 18;
    d.textFields.push_back(std::move(name));
    // The negative y selects the offset: the frame's 2 down cancels the field's 2 up, so with the
    // label at 280 the field is at 278 and the frame at 280.
    appendFieldFrame(d, OutputGroupIds::instanceNameMeterpageTextField, "textField_InstanceName", group, -1, 2);
}
} // namespace OutputGroupsDescription
