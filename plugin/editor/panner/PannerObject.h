#pragma once

#include "framework/core/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace KZ
{
class GUI3DMeshObject;
class GUIImage;
} // namespace KZ
struct MainPageContext;
class PannerBackground;

// The marker of one object of one source, or of the listener (source -1):
// it takes the mouse through its inner receiver and owns the elements that
// draw it, a direction image and a number image in the 2D views, a mesh in
// the 3D view. Message thread only.
class PannerObject : public juce::Component, public KZ::Receiver
{
public:
    PannerObject(MainPageContext& pages, PannerBackground& background, int markerId);
    ~PannerObject() override;

    void assign(int source, int object);
    void updatePosition(int source, int object);
    // Recomputes when the values moved or when forced; true when it did.
    bool update(bool force, bool visible);
    void updateAppearance();
    // Whether the source sounds (not muted, and not silenced by another's
    // solo); a silent source's marker fades. True when it changed.
    bool setAudible(bool audible);
    void updateDirection();
    void updateListenerOrientation();

    int getSource() const noexcept { return source; }
    int getObject() const noexcept { return object; }
    int getMarkerId() const noexcept { return markerId; }
    bool isListener() const noexcept { return source == -1; }
    bool isDragging() const noexcept { return dragging; }
    // In the page viewport's coordinates.
    juce::Point<int> getPagePosition() const noexcept { return position; }
    juce::Rectangle<int> getReceiverBounds() const { return mouseReceiver.getBounds(); }
    juce::Component& getMouseReceiver() noexcept { return mouseReceiver; }
    KZ::GUIImage* getDirectionImage() const noexcept { return directionImage; }
    KZ::GUIImage* getNumberImage() const noexcept { return numberImage; }
    KZ::GUI3DMeshObject* getMesh() const noexcept { return mesh; }
    // What the 2D images' alpha is scaled by.
    float getAlphaFactor() const noexcept { return alphaFactor; }

    bool hitTest(int x, int y) override;
    void resized() override;

private:
    class MouseReceiver : public juce::Component
    {
    public:
        explicit MouseReceiver(PannerObject& owner) : marker(owner) {}
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;

    private:
        PannerObject& marker;
    };

    void removeElements();
    bool isSelected() const;
    void readValues(float& x, float& y, float& z) const;
    // Normalised azimuth and elevation as the map view shows them.
    void mapAngles(float& azimuth, float& elevation) const;
    PannerObject* listenerMarker() const;
    void setRotation(float degrees);

    MouseReceiver mouseReceiver;
    juce::Point<int> position;
    KZ::GUI3DMeshObject* mesh = nullptr;
    KZ::GUIImage* directionImage = nullptr;
    MainPageContext& pages;
    PannerBackground& background;
    int source = -2;
    int object = 0;
    float cachedX = 0.0f, cachedY = 0.0f, cachedZ = 0.0f;
    float cachedYaw = 0.0f, cachedPitch = 0.0f, cachedRoll = 0.0f;
    KZ::GUIImage* numberImage = nullptr;
    const int markerId;
    bool dragging = false;
    float alphaFactor = 1.0f;
    bool audible = true;
};
