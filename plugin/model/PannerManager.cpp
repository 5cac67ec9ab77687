#include "plugin/model/PannerManager.h"

#include "plugin/model/SourcesManager.h"

#include <algorithm>

PannerManager::PannerManager(SourcesManager& sourcesManager) : sources(sourcesManager) {}

void PannerManager::select(const std::vector<SelectedObject>& entries)
{
    for (const auto& entry : entries)
        if (! isSelected(entry))
            selection.push_back(entry);
}

bool PannerManager::isSelected(const SelectedObject& entry) const
{
    return std::find(selection.begin(), selection.end(), entry) != selection.end();
}

bool PannerManager::isSelectionEmpty() const
{
    // The listener alone is no selection of sources.
    return selection.empty() || (selection.size() == 1 && selection.front().source == -1);
}

bool PannerManager::isSourceFullySelected(int source) const
{
    if (source == -1)
        return isSelected({ -1, 0 });
    const int count = sources.getNumObjects(source);
    if (count <= 0)
        return false;
    for (int o = 0; o < count; ++o)
        if (! isSelected({ source, o }))
            return false;
    return true;
}

int PannerManager::sourceOf(const AutomatableParameter* parameter) const
{
    for (int s = 0; s < sources.getNumSources(); ++s)
        if (sources.isSourceParameter(s, parameter))
            return s;
    return -1;
}
