#include "framework/gui/GUIListBox.h"

#include "framework/gui/GUIGroupComponent.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/PluginEditorCommons.h"

#include <algorithm>
#include <set>

namespace KZ
{
namespace
{
// Rows kept beyond each edge of the window, so a small scroll finds them ready.
constexpr int spareRows = 2;
} // namespace

GUIListBox::GUIListBox(const ListBoxDescription& record, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(record)),
      painterName(record.painterName),
      multipleSelection(record.multipleSelection)
{
    viewportDescription.id = "listboxviewport_" + record.id;
    viewportDescription.references = record.references;
    viewportDescription.parent = record.parent;
    viewportDescription.depth = record.depth;
    viewportDescription.textures = record.textures;
    // The viewport takes exactly the list box's place.
    viewportDescription.layout = record.layout;
    viewportDescription.trimToContent = false;
    viewportDescription.showHorizontalScrollBar = false;
    viewportDescription.showVerticalScrollBar = true;

    extent.setInterceptsMouseClicks(false, false);
    if (auto* viewport = editor->createElementAndLayout<GUIViewport>(viewportDescription))
    {
        viewport->getCanvas().canvasClicked.connect(this, [this](const juce::MouseEvent& event) {
            if (model != nullptr)
                model->backgroundClicked(event);
        });
        viewport->visibleAreaMoved.connect(this, [this](const juce::Rectangle<int>&) {
            // Elements made before the editor's set-up ends would never be bound.
            if (model != nullptr && editor->isInitialised())
                syncRows(false);
        });
        viewport->getCanvas().addAndMakeVisible(extent, 0);
    }
    if (record.model != nullptr)
        setModel(record.model);
}

GUIListBox::~GUIListBox()
{
    shared->model = nullptr;
    shared->rowOfSlot.clear();
}

GUIViewport* GUIListBox::getInnerViewport() const
{
    return dynamic_cast<GUIViewport*>(editor->findElement(viewportDescription.id));
}

juce::Rectangle<int> GUIListBox::getBounds() const
{
    if (auto* viewport = getInnerViewport())
        return viewport->getBounds();
    return {};
}

void GUIListBox::setVisible(bool visible, int fadeMs)
{
    if (auto* viewport = getInnerViewport())
        viewport->setVisible(visible, fadeMs);
}

bool GUIListBox::isVisible() const
{
    auto* viewport = getInnerViewport();
    return viewport != nullptr && viewport->isVisible();
}

void GUIListBox::setModel(GUIListBoxModel* newModel)
{
    model = newModel;
    shared->model = newModel;
    contentChanged = true;
    frameTick();
}

void GUIListBox::updateContent()
{
    contentChanged = true;
    frameTick();
}

void GUIListBox::frameTick()
{
    if (model == nullptr)
        return;
    if (contentChanged)
    {
        contentChanged = false;
        syncRows(true);
        return;
    }
    // A viewport that was resized shows other rows; scrolling is handled as it happens.
    auto* viewport = getInnerViewport();
    if (viewport == nullptr || ! editor->isInitialised())
        return;
    const auto window = std::make_pair(viewport->getViewport().getViewPositionY(), viewport->getViewport().getHeight());
    if (window != lastWindow && wantedRows(model->getNumRows()) != shownRange)
        syncRows(false);
}

std::pair<int, int> GUIListBox::wantedRows(int count)
{
    if (count <= 0)
        return { 0, 0 };
    auto* viewport = getInnerViewport();
    int top = 0;
    // Before its first layout the viewport has no height: the editor's bounds it.
    int height = editor->getLayoutArea().getHeight();
    if (viewport != nullptr && viewport->getViewport().getHeight() > 0)
    {
        top = viewport->getViewport().getViewPositionY();
        height = viewport->getViewport().getHeight();
    }
    const auto anchors = editor->resolveReferences({ viewportDescription.id });
    const int bottom = top + std::max(0, height);

    // The first row whose bottom edge lies below the window's top.
    int low = 0, high = count;
    while (low < high)
    {
        const int mid = low + (high - low) / 2;
        if (model->getRowPosition(mid, 0, anchors) + model->getRowHeight(mid) <= top)
            low = mid + 1;
        else
            high = mid;
    }
    int last = low;
    while (last < count && model->getRowPosition(last, 0, anchors) < bottom)
        ++last;
    return { std::max(0, low - spareRows), std::min(count, std::max(last, low + 1) + spareRows) };
}

GroupDescription GUIListBox::makeSlotDescription(int slot) const
{
    GroupDescription d;
    d.id = viewportDescription.id + juce::String(slot);
    d.references = { viewportDescription.id };
    d.parent = viewportDescription.id;
    d.depth = viewportDescription.depth + 1;
    d.style = 1;
    std::weak_ptr<Shared> link = shared;
    d.layout = [link, slot](int part, const std::vector<const AlignerReference*>& anchors) {
        const auto state = link.lock();
        const int width = anchors.empty() ? 0 : anchors.front()->getBounds().getWidth();
        if (state == nullptr || state->model == nullptr)
            return juce::Rectangle<int>(0, 0, width, 0);
        const auto found = state->rowOfSlot.find(slot);
        if (found == state->rowOfSlot.end() || found->second < 0)
            return juce::Rectangle<int>(0, 0, width, 0);
        const int row = found->second;
        return juce::Rectangle<int>(0, state->model->getRowPosition(row, part, anchors), width,
                                    state->model->getRowHeight(row));
    };
    return d;
}

void GUIListBox::placeSlot(int slot)
{
    auto* group = editor->findElement(slots[slot].description.id);
    if (group == nullptr || ! group->isLaidOut())
        return;
    group->layout();
    group->updateInstances(false);
}

void GUIListBox::syncRows(bool all)
{
    const int count = model->getNumRows();
    const auto range = wantedRows(count);
    shownRange = range;
    if (auto* viewport = getInnerViewport())
        lastWindow = { viewport->getViewport().getViewPositionY(), viewport->getViewport().getHeight() };

    // Rows that leave the window give their elements back.
    std::vector<int> freeSlots;
    for (auto it = slotOfRow.begin(); it != slotOfRow.end();)
    {
        if (it->first < range.first || it->first >= range.second)
        {
            slots[it->second].row = -1;
            shared->rowOfSlot[it->second] = -1;
            freeSlots.push_back(it->second);
            it = slotOfRow.erase(it);
        }
        else
            ++it;
    }
    std::sort(freeSlots.rbegin(), freeSlots.rend());

    std::vector<int> fresh;
    for (int row = range.first; row < range.second; ++row)
    {
        if (slotOfRow.count(row) != 0)
            continue;
        int slot = -1;
        if (! freeSlots.empty())
        {
            slot = freeSlots.back();
            freeSlots.pop_back();
        }
        else
        {
            slot = 0;
            while (slots.count(slot) != 0)
                ++slot;
        }
        slotOfRow[row] = slot;
        shared->rowOfSlot[slot] = row;
        const bool created = slots.count(slot) == 0;
        if (created)
        {
            auto& entry = slots[slot];
            entry.description = makeSlotDescription(slot);
            entry.row = row;
            if (auto* group = editor->createElementAndLayout<GUIGroupComponent>(entry.description))
                group->getGroupComponent().onMouseDown.connect(
                    this, [this, slot](const juce::MouseEvent& event) { rowClicked(slot, event); });
            model->createRowContent(row, entry.description, viewportDescription.depth + 3);
        }
        else
        {
            slots[slot].row = row;
            placeSlot(slot);
        }
        fresh.push_back(row);
    }

    // Surplus elements go with their content.
    for (const int slot : freeSlots)
    {
        const auto id = slots[slot].description.id;
        slots.erase(slot);
        shared->rowOfSlot.erase(slot);
        editor->removeElement(id, false);
    }

    const auto anchors = editor->resolveReferences({ viewportDescription.id });
    const int height = count > 0 ? model->getRowPosition(count - 1, 0, anchors) + model->getRowHeight(count - 1) : 0;
    extent.setBounds(0, 0, 1, std::max(0, height));

    if (all)
    {
        for (int row = 0; row < count; ++row)
            updateRow(row);
    }
    else
    {
        for (const int row : fresh)
            updateRow(row);
    }
}

void GUIListBox::rowClicked(int slot, const juce::MouseEvent& event)
{
    const auto found = slots.find(slot);
    if (model == nullptr || found == slots.end() || found->second.row < 0)
        return;
    const int row = found->second.row;
    if (model->canSelectRow(row))
    {
        if (multipleSelection && event.mods.isShiftDown())
            model->setRowSelected(row, ! model->isRowSelected(row));
        else
        {
            clearSelection();
            model->setRowSelected(row, true);
        }
    }
    updateRow(row);
}

void GUIListBox::clearSelection()
{
    if (model == nullptr)
        return;
    for (int row = 0; row < model->getNumRows(); ++row)
    {
        model->setRowSelected(row, false);
        if (! model->canSelectRow(row) && model->isRowSelected(row))
            model->setRowSelected(row, false);
        const auto found = slotOfRow.find(row);
        if (found != slotOfRow.end())
            model->refreshRow(row, slots[found->second].description);
    }
}

void GUIListBox::updateRow(int row)
{
    if (model == nullptr)
        return;
    if (! model->canSelectRow(row) && model->isRowSelected(row))
        model->setRowSelected(row, false);
    const auto found = slotOfRow.find(row);
    if (found != slotOfRow.end() && editor->findElement(slots[found->second].description.id) != nullptr)
        model->refreshRow(row, slots[found->second].description);
}

int GUIListBox::getFirstSelectedRow()
{
    if (model == nullptr)
        return -1;
    const int count = model->getNumRows();
    for (int row = 0; row < count; ++row)
        if (model->isRowSelected(row))
            return row;
    return -1;
}

juce::String GUIListBox::getRowElementId(int row) const
{
    const auto found = slotOfRow.find(row);
    if (found == slotOfRow.end())
        return {};
    return slots.at(found->second).description.id;
}

void GUIListBox::setRowsInteractive(bool interactive, bool includeRowContent)
{
    if (auto* viewport = getInnerViewport())
        viewport->getCanvas().setInterceptsMouseClicks(interactive, true);
    if (model == nullptr)
        return;
    for (const auto& entry : slots)
        if (auto* group = dynamic_cast<GUIGroupComponent*>(editor->findElement(entry.second.description.id)))
        {
            group->getGroupComponent().setInterceptsMouseClicks(interactive, true);
            if (includeRowContent)
                group->setInteractive(interactive);
        }
}
} // namespace KZ
