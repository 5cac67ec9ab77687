#pragma once

#include "framework/core/Signals.h"
#include "framework/opengl/OpenGLElement.h"

#include <functional>
#include <map>

namespace KZ
{
// Payload of every instance of a component target.
struct OpenGLComponentTargetDescriptor
{
    // Before packing (0, 0, w, h) with w and h twice the control's size;
    // after packing the instance's place in the atlas.
    juce::Rectangle<float> area;
    // Empty: an area of its own; else the key of a shared area.
    juce::String name;
    // The size asked for, kept across repacks.
    juce::Point<float> requested;
};

// Snapshots of toolkit components packed into one atlas image, uploaded as one
// rectangle texture and drawn as one quad per control. Areas are sized for
// the render scale at packing time (at least 2), and the texture coordinates
// never reach past an area, so no snapshot shows a neighbour's pixels.
class OpenGLComponentTarget : public OpenGLElement, public Receiver
{
public:
    OpenGLComponentTarget(OpenGLHost& host, const OGLTargetDescriptor& descriptor);
    ~OpenGLComponentTarget() override;

    void releaseGLResources() override;
    void draw(float screenScale) override;
    MeshGeometry buildMeshGeometry() override;
    juce::String buildVertexShader() override;
    juce::String buildFragmentShader() override;

    // Copies a shared area into the instance, or (for a name that is no key,
    // the empty one included) repacks the atlas and emits atlasChanged.
    void updateComponentImage(int id, const juce::String& name);
    // The instance's place in the atlas; empty for an unknown id.
    juce::Rectangle<int> getInstanceBounds(int id);
    // The scale the areas were sized for at the last repack (never below 2).
    float getPackScale() const noexcept { return packScale.load(); }
    // The scale snapshots are drawn at: the render scale, clamped to the pack scale.
    float getSnapshotScale() const noexcept;

    // Draws `picture` at the instance's place in the atlas (cleared first) and,
    // when that changed a pixel, marks the atlas for upload; `picture` is drawn
    // at the snapshot scale.
    // An unknown id or an empty area does nothing.
    void drawIntoInstance(int id, const juce::Image& picture);
    // The same, for any painting: `paint` gets a context clipped to the area.
    void paintIntoInstance(int id, const std::function<void(juce::Graphics&, juce::Rectangle<int>)>& paint);
    // Message thread: a repack waits for a deferral, so painting into the
    // atlas is skipped now (atlasChanged paints everything after it); a
    // client need not prepare a picture meanwhile.
    bool isRepackPending();

    Sender<> atlasChanged;
    // Clients draw into it under the render lock, then set atlasImageDirty
    // (which asks for a frame).
    juce::Image atlasImage { juce::Image::ARGB, 1, 1, true };
    FrameFlag atlasImageDirty { host, false };

    // Caller holds the render lock.
    const std::map<juce::String, juce::Rectangle<float>>& getComponentAreas() const noexcept { return componentAreas; }

    // Building or closing an editor adds or removes hundreds of instances, and
    // each would repack the atlas and repaint every snapshot in it. While a
    // deferral is held (message thread) repacks wait and painting into the
    // atlas is skipped, as a repack paints everything again anyway; the last
    // one let go packs once and emits atlasChanged once, if anything asked.
    class RepackDeferral
    {
    public:
        explicit RepackDeferral(OpenGLComponentTarget& target);
        ~RepackDeferral();
        RepackDeferral(const RepackDeferral&) = delete;
        RepackDeferral& operator=(const RepackDeferral&) = delete;

    private:
        OpenGLComponentTarget& target;
    };

private:
    void onInstanceRemoved(const std::any& payload);
    void uploadAtlasTexture();
    void repack();

    unsigned int atlasTexture = 0;
    std::map<juce::String, juce::Rectangle<float>> componentAreas;
    std::map<juce::String, juce::Point<float>> componentRequests;
    std::atomic<float> packScale { 2.0f };
    // Render lock: nothing was painted into the atlas the last repack made
    // (all clear) but through instances of their own (whose painters raise
    // atlasImageDirty); ends at the first change or upload.
    bool atlasUntouched = false;
    int repackDeferrals = 0;
    bool repackPending = false;
};

// A toolkit component drawn through a component target: owns its instance,
// repaints its snapshot when the atlas changes. The component itself need not
// be visible; it is painted into the atlas.
class ComponentSnapshot : public Receiver
{
public:
    ComponentSnapshot(OpenGLComponentTarget& target, juce::Component& component, const juce::String& imageName = {});
    ~ComponentSnapshot() override;

    // Surface pixels, y downwards.
    void setFrame(const juce::Rectangle<int>& frame);
    // Paints the component into its area; call after the component changed.
    void repaint();
    int getInstanceId() const noexcept { return id; }

private:
    OpenGLComponentTarget& target;
    juce::Component& component;
    int id = -1;
};
} // namespace KZ
