#include "plugin/editor/panner/Panner.h"

#include "plugin/editor/frame/MainPageContext.h"

Panner::Panner(MainPageContext& owner) : pages(owner), background(std::make_unique<juce::Component>()) {}

Panner::~Panner() = default;

juce::Component* Panner::getPannerComponent() { return background.get(); }

std::vector<juce::Component*> Panner::getObjectComponents() { return {}; }

void Panner::updatePanner() {}
