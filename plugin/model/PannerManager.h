#pragma once

#include "framework/core/Signals.h"
#include "plugin/model/AutomationManager.h"

#include <vector>

class SourcesManager;

// The model behind the sources panning page: for now the selection, which the
// automation lanes consult, and the signal that makes the panner views redraw.
// Message thread only.
class PannerManager : public KZ::Receiver, public AutomationManager::SourceSelection
{
public:
    struct SelectedObject
    {
        int source = -1; // -1: the listener
        int object = 0;
        bool operator==(const SelectedObject& other) const noexcept
        {
            return source == other.source && object == other.object;
        }
    };

    explicit PannerManager(SourcesManager& sources);

    // Appends each entry not yet selected, in order.
    void select(const std::vector<SelectedObject>& entries);
    void clearSelection() { selection.clear(); }
    const std::vector<SelectedObject>& getSelection() const noexcept { return selection; }

    bool isSelectionEmpty() const override;
    bool isSourceFullySelected(int source) const override;
    int sourceOf(const AutomatableParameter* parameter) const override;

    // The panner views redraw their sources.
    KZ::Sender<> refresh;

private:
    bool isSelected(const SelectedObject& entry) const;

    SourcesManager& sources;
    std::vector<SelectedObject> selection;
};
