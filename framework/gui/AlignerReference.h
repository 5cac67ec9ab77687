#pragma once

#include <juce_graphics/juce_graphics.h>

namespace KZ
{
// What a layout rule may refer to: the editor itself or another element.
class AlignerReference
{
public:
    virtual ~AlignerReference() = default;
    // The current bounds, in the reference's parent's coordinates.
    virtual juce::Rectangle<int> getBounds() const = 0;
    // Whether those bounds are final for the current layout pass.
    virtual bool isLaidOut() const = 0;
};
} // namespace KZ
