#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIPanner.h"

#include <memory>

struct MainPageContext;

// The panner element's data source: the view's component and its markers.
// The editor owns it; it exists before the page description is built.
class Panner : public KZ::GUIPannerDataSource, public KZ::Receiver
{
public:
    explicit Panner(MainPageContext& pages);
    ~Panner() override;

    juce::Component* getPannerComponent() override;
    std::vector<juce::Component*> getObjectComponents() override;
    void updatePanner() override;

private:
    MainPageContext& pages;
    std::unique_ptr<juce::Component> background;
};
