/*
 * Builds the rows of the lane setup dialog's two parameter lists and fills them with text.
 * createRowContent makes a row's pictures and labels with empty texts; refreshRow finds them again
 * by row id plus suffix, so both methods must use the same suffixes. Row count and texts come
 * afresh from getTuples on each call, and the two lists differ only in how they answer it and in
 * their list id. A lane index that is out of range gives an empty list.
 */
#include "plugin/editor/automation/AutomationParameterLists.h"

#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationPictures.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
using Anchors = std::vector<const KZ::AlignerReference*>;

// For the row pictures the first anchor is the row itself, their one reference. A missing or null
// anchor gives an empty rectangle.
juce::Rectangle<int> anchorBounds(const Anchors& anchors)
{
    return ! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds() : juce::Rectangle<int>();
}

// The order counts: createRowContent pairs entry k with places[k].
const AutomationPictures::Piece* const backgrounds[] = { &AutomationPictures::parameterRowTop,
                                                         &AutomationPictures::parameterRowBottom,
                                                         &AutomationPictures::parameterRowEdge };
} // namespace

AutomationParameterListBase::AutomationParameterListBase(MainPageContext& context) : pages(context) {}

AutomationParameterListBase::~AutomationParameterListBase() = default;

// Covers the initial -1 as well as a lane removed since setLaneIndex, because the index is a plain
// number that nothing here updates.
bool AutomationParameterListBase::laneExists() const
{
    return laneIndex >= 0 && laneIndex < pages.processor.getAutomationManager().getNumLanes();
}

int AutomationParameterListBase::getNumRows()
{
    return laneExists() ? static_cast<int>(getTuples().rows.size()) : 0;
}

void AutomationParameterListBase::createRowContent(int, const KZ::ElementDescription& rowDescription, int order)
{
    auto& editor = pages.editor;
    const auto rowId = rowDescription.id;
    // In a row 300 wide the two bands run from 0 to 284 and the edge from 284 to 289. Together
    // they are 60 high, which leaves a gap of 3 to the next row at rowHeight 63.
    const std::function<juce::Rectangle<int>(juce::Rectangle<int>)> places[] = {
        [](auto r) { return juce::Rectangle<int>(0, 0, r.getWidth() - 16, 50); },
        [](auto r) { return juce::Rectangle<int>(0, 50, r.getWidth() - 16, 10); },
        [](auto r) { return juce::Rectangle<int>(r.getWidth() - 16, 0, 5, 60); },
    };
    for (int k = 0; k < 3; ++k)
    {
        KZ::ImageDescription image;
        image.id = rowId + backgrounds[k]->name;
        image.parent = rowId;
        image.references = { rowId };
        image.depth = order;
        image.textures = { { "gui", backgrounds[k]->region, 1 } };
        image.placement = juce::RectanglePlacement::stretchToFit;
        // The function is copied into the lambda because places is a local array that ends with
        // this method, while the layout may run later.
        image.layout = [place = places[k]](int, const Anchors& anchors) { return place(anchorBounds(anchors)); };
        editor.createElementAndLayout<KZ::GUIImage>(image);
    }
    // The single text's y of 24 is midway between 10 and 38. Every row gets all three labels, and
    // refreshRow blanks those it does not need.
    for (const auto& [suffix, y] : { std::pair<const char*, int> { "title", 10 }, { "subtitle", 38 }, { "stitle", 24 } })
    {
        KZ::LabelDescription label;
        label.id = rowId + suffix;
        label.parent = rowId;
        label.depth = order + 1;
        label.layout = WidgetDialogs::fixed({ 10, y, 300, 14 });
        label.lines = { "" };
        label.textColour = KZ::Palette::accent;
        label.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::left); };
        editor.createElementAndLayout<KZ::GUILabel>(label);
    }
}

void AutomationParameterListBase::refreshRow(int row, const KZ::ElementDescription& rowDescription)
{
    auto& editor = pages.editor;
    const auto& rowId = rowDescription.id;
    const bool selected = isRowSelected(row);
    for (const auto* piece : backgrounds)
        if (auto* image = dynamic_cast<KZ::GUIImage*>(editor.findElement(rowId + piece->name)))
            image->setAlpha(selected ? 1.0f : 0.35f);

    juce::String name, group;
    if (laneExists())
    {
        const auto tuples = getTuples();
        // The row may already lie past the end of the fresh tuples. Then, as with an empty tuple,
        // both texts stay empty and the labels are cleared. Otherwise the first parameter names
        // the whole tuple.
        if (row >= 0 && row < static_cast<int>(tuples.rows.size()) && ! tuples.rows[static_cast<size_t>(row)].empty())
            if (const auto* first = tuples.rows[static_cast<size_t>(row)].front())
            {
                name = first->getName();
                const auto& groups = pages.processor.getAutomationManager().getGroups();
                const int g = first->getGroupIndex();
                // A group index outside the table leaves the group empty, so the name moves to the
                // middle line.
                if (g >= 0 && g < static_cast<int>(groups.size()))
                    group = groups[static_cast<size_t>(g)].name;
            }
    }
    const bool both = name.isNotEmpty() && group.isNotEmpty();
    const auto set = [&](const char* suffix, const juce::String& text) {
        if (auto* label = dynamic_cast<KZ::GUILabel*>(editor.findElement(rowId + suffix)))
            label->setText({ text }, true);
    };
    set("title", both ? name : juce::String());
    set("subtitle", both ? group : juce::String());
    // One text alone sits on the middle line.
    set("stitle", both ? juce::String() : (name.isNotEmpty() ? name : group));
}

void AutomationParameterListBase::backgroundClicked(const juce::MouseEvent&)
{
    if (auto* list = dynamic_cast<KZ::GUIListBox*>(pages.editor.findElement(listId())))
        list->clearSelection();
}

// The category is read from the combo box on each call, so the rows follow the box when the list
// next asks. Without the box an empty category is passed on.
ParameterGroup AutomationParameterAvailableList::getTuples() const
{
    const auto* box =
        dynamic_cast<KZ::GUIComboBox*>(pages.editor.findElement(AutomationGroupIds::automationParamGroupComboBox));
    const auto category = box != nullptr ? box->getText() : juce::String();
    return pages.processor.getAutomationManager().getAvailableRows(laneIndex, category);
}

ParameterGroup LaneMemberList::getTuples() const
{
    return pages.processor.getAutomationManager().getLaneColumns(laneIndex);
}
