#pragma once

#include "framework/core/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace KZ
{
class GUI3DMeshObject;
class GUIImage;
} // namespace KZ
struct MainPageContext;
class PannerObject;

// The panner's own component: the room area of the 2D views, the lasso and
// the camera of the 3D view, the drag all markers share, the room's wireframe
// and the map view's speakers. Message thread only.
class PannerBackground : public juce::Component,
                         public juce::LassoSource<PannerObject*>,
                         public juce::ChangeListener,
                         public KZ::Receiver
{
public:
    struct Camera
    {
        static constexpr float maxZoom = 10.0f, minZoom = 0.15f;
        float lastX = 0.0f, lastY = 0.0f;
        float yaw = -135.0f, pitch = 15.0f, zoom = 2.5f, panX = 0.0f, panY = 0.0f;
    };

    explicit PannerBackground(MainPageContext& pages);
    ~PannerBackground() override;

    // The room's rectangle in this component for the current view.
    juce::Rectangle<int> computeViewArea() const;
    static juce::Rectangle<int> computeViewArea(int view, int width, int height, float w, float l, float h);

    void updateRoomMesh();
    KZ::GUI3DMeshObject* getRoomMesh() const noexcept { return roomMesh; }
    // Builds the map view's speaker icons, or only removes them.
    void buildClippingView(bool show);
    int getNumSpeakerIcons() const noexcept { return static_cast<int>(speakerIcons.size()); }

    // The scale that fits a room of w x l x h metres into a view of this size
    // at the default zoom; the camera's zoom multiplies it.
    static float computeFitScale(int width, int height, float w, float l, float h);
    // The 3D view's scene matrix from the camera, row-major.
    void computeViewMatrix(float matrix[16]) const;
    void applyViewMatrix();
    const Camera& getCamera() const noexcept { return camera; }

    // The drag steps the background and the markers share.
    void beginDrag();
    void dragSelection(const juce::MouseEvent& event);
    void endDrag();

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

    void findLassoItemsInArea(juce::Array<PannerObject*>& items, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<PannerObject*>& getLassoSelection() override { return lassoSelection; }
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

private:
    bool automationMode() const;
    int view() const;
    void cameraDrag(const juce::MouseEvent& event);
    // The automated lane's host parameters that a drag in this view moves.
    std::vector<int> gestureSlots() const;

    MainPageContext& pages;
    juce::LassoComponent<PannerObject*> lasso;
    juce::SelectedItemSet<PannerObject*> lassoSelection;
    KZ::GUI3DMeshObject* roomMesh = nullptr;
    Camera camera;
    juce::Point<int> dragOffset;
    std::vector<KZ::GUIImage*> speakerIcons;
    int nextSpeakerIcon = 0;
};
