#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIPanner.h"

#include <memory>
#include <vector>

struct MainPageContext;
class PannerBackground;
class PannerObject;

// The panner element's data source: its background and one marker for the
// listener and for every object of every source, kept in step with the
// sources model and brought up to date with the parameters at every frame.
// The editor owns it; it exists before the page description is built.
// Message thread only.
class Panner : public KZ::GUIPannerDataSource, public KZ::Receiver
{
public:
    explicit Panner(MainPageContext& pages);
    ~Panner() override;

    juce::Component* getPannerComponent() override;
    std::vector<juce::Component*> getObjectComponents() override;
    void updatePanner() override { update(); }

    // Once the elements exist: follows the models and builds the markers.
    void connectElements();
    void update();
    void updateSourceObjects();
    void updateSourceMarkers(int source, int count, bool remove);
    void applyView();
    void refreshMarkers();

    PannerBackground& getBackground() noexcept { return *background; }
    // List 0 is the listener's, list s + 1 source s's.
    const std::vector<std::vector<std::unique_ptr<PannerObject>>>& getMarkers() const noexcept { return markers; }
    PannerObject* getListenerMarker() const;
    PannerObject* findMarker(int source, int object) const;

    // Whether the map view shows the output layout's speakers.
    bool speakersVisible = false;

private:
    std::unique_ptr<PannerObject> makeMarker();
    void refreshPannerElement();
    void rebuildNumberInstances();
    // The view's room and click handling; with `reassignMarkers` every marker
    // builds its elements for the view again.
    void showView(bool reassignMarkers);

    MainPageContext& pages;
    std::unique_ptr<PannerBackground> background;
    std::vector<std::vector<std::unique_ptr<PannerObject>>> markers;
    int nextMarkerId = 0;
    float lastWidth = -1.0f, lastLength = -1.0f, lastHeight = -1.0f;
};
