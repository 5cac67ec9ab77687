#pragma once

#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/Signals.h"
#include "framework/gui/AlignerReference.h"
#include "framework/gui/ElementFactory.h"
#include "framework/gui/GUIDescription.h"
#include "framework/gui/GUIElement.h"
#include "framework/gui/ResizeCorner.h"
#include "framework/opengl/OpenGLComponent.h"
#include "framework/opengl/OpenGLElementFactory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>

namespace KZ
{
// The framework's editor: builds its elements from a declarative description,
// keeps them in a registry keyed by id, loads the resources they draw from,
// creates the OpenGL surface when the description asks for it, attaches,
// lays out and stacks the elements, and drives them from its frame timer.
// Pages add and remove elements at run time through the same registry.
// Its size travels in the plug-in state as its own state item. Message thread
// only, except saveState (any thread the host saves on).
class PluginEditorCommons : public juce::AudioProcessorEditor,
                            public juce::Timer,
                            public AlignerReference,
                            public Receiver
{
public:
    static constexpr int frameTimerMs = 5;
    // Frame ticks come at most this often (about 60 a second, on the 5 ms timer's steps).
    static constexpr double minimumTickIntervalMs = 1000.0 / 60.0 - 2.5;
    // While the host hides the window nothing is drawn; the ticks go on slowly.
    static constexpr double hiddenTickIntervalMs = 250.0;
    static const juce::Identifier& resolutionKey(); // "PluginEditorResolution"

    explicit PluginEditorCommons(PluginProcessorCommons& processor);
    ~PluginEditorCommons() override;

    // The element set-up, once, right after the product's editor is constructed.
    void initialiseEditor();

    virtual GUIDescription* getGUIDescription() const = 0;
    // Per-frame hook of the product's editor.
    virtual void onFrame(double intervalMs, double frameRate, double deltaMs) {}
    // Connects the product's pages to the created elements, once, at the end of the set-up.
    virtual void wireElements() {}
    // Builds the product's description and keeps it, replacing a previous one.
    virtual void createGUIDescription() = 0;

    // Creates one element of kind T from its record and registers it. Returns
    // the element registered first under the record's id (null if that one is
    // no T).
    template <typename T, typename Record>
    T* createElement(const Record& record)
    {
        return dynamic_cast<T*>(registerElement(std::make_unique<T>(record, this)));
    }

    // Creates an element at run time; once the editor is built it is also
    // bound, attached, laid out with its children and shown as its parent is.
    template <typename T, typename Record>
    T* createElementAndLayout(const Record& record)
    {
        return dynamic_cast<T*>(addElementAndLayout(std::make_unique<T>(record, this)));
    }
    GUIElement* addElementAndLayout(std::unique_ptr<GUIElement> element);

    // Registers an element (a further entry after any with the same id) and
    // returns the one registered first under its id.
    GUIElement* registerElement(std::unique_ptr<GUIElement> element);

    // Removes the element and all its descendants, children first; with
    // `childrenOnly` the element itself stays.
    void removeElement(const juce::String& id, bool childrenOnly);
    // Removes exactly this element (if it is still registered) and the
    // elements attached to it, whatever other elements share its id.
    void removeElement(GUIElement& element);
    void layoutElements(GUIElement* parent);
    void layoutElement(GUIElement& element);
    // One reference per id; an empty or unknown id is the editor.
    std::vector<const AlignerReference*> resolveReferences(const std::vector<juce::String>& ids);
    void arrangeLayers();
    bool isOnMainSurface(const juce::String& id) const;
    static int getXRelativeTo(juce::Component* ancestor, juce::Component* component);
    static int getYRelativeTo(juce::Component* ancestor, juce::Component* component);

    // The element registered first under `id`, or null.
    GUIElement* findElement(const juce::String& id) const;
    // The element registered first under `id` as a T; null when there is none or it is no T.
    template <typename T>
    T* find(const juce::String& id) const
    {
        return dynamic_cast<T*>(findElement(id));
    }
    const std::multimap<juce::String, std::unique_ptr<GUIElement>>& getElements() const noexcept { return elements; }

    juce::Image* findImage(const juce::String& id);
    juce::Image* findHalfSizeImage(const juce::String& id);
    juce::Drawable* findDrawable(const juce::String& id);

    bool isUsingOpenGL() const noexcept { return useOpenGL; }
    bool isInitialised() const noexcept { return initialised; }
    // Once the editor has removed its elements on the way out.
    bool isClosed() const noexcept { return closed; }
    ResizeCorner* getResizeCorner() const noexcept { return resizeCorner.get(); }
    OpenGLComponent* getMainView() const noexcept { return mainView.get(); }
    // Where top-level elements hang their components.
    juce::Component* getTopLevelContainer();
    // The scale pictures are prepared at: the host's scale factor, never below
    // 1, times the content zoom rounded up to a quarter (the surface's rule).
    float getRenderScale() const noexcept { return std::max(1.0f, scaleFactor) * OpenGLComponent::pictureZoom(zoom); }
    // What the content is drawn at beyond the host's scale: 1, or with a
    // description that scales with the window, how far the window's tighter
    // side outgrew the description's first size.
    float getContentZoom() const noexcept { return zoom; }
    // The area the elements are laid out in: the window's size over the
    // content zoom, at the editor's origin.
    juce::Rectangle<int> getLayoutArea() const;
    // The host's scale factor, or 1 where the host scales the editor itself.
    float getEffectiveScaleFactor() const;
    int getMaxLayer() const noexcept { return maxLayer; }
    PluginProcessorCommons& getProcessorCommons() const noexcept { return *processor; }

    // Logs a description id that names no element, once per id.
    void reportUnknownId(const char* what, const juce::String& id, const juce::String& elementId);

    // AlignerReference: the editor is always laid out. Its elements sit in its
    // own coordinates, so where the host put the editor in its window is not
    // theirs to follow.
    juce::Rectangle<int> getBounds() const override { return getLayoutArea(); }
    bool isLaidOut() const override { return true; }

    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;
    void setScaleFactor(float newScale) override;

    // The editor's state item: its width and height. Any thread.
    ParameterSet saveState(bool slotPart) const;
    // Applies a stored size from the shared part when both items are there and
    // positive; clamped to the size limits. A fixed-size editor keeps its size.
    void restoreState(PluginStateHandler& handler, bool slotPart);

    // Runs one frame of the editor: the product's onFrame, then every element's
    // frameTick, then a full layout when the effective scale changed.
    void frameTick() { frameTick(juce::Time::getMillisecondCounterHiRes()); }
    // The same at a given time on the high-resolution millisecond counter.
    void frameTick(double nowMs);

    juce::Font font;
    double frameRate = 60.0;
    // What the set-up creates the elements and OpenGL elements with.
    ElementFactory elementFactory = ElementFactory::makeDefault();
    OpenGLElementFactory openGLFactory = OpenGLElementFactory::makeDefault();

protected:
    // Removes the elements (subtree by subtree), then the OpenGL surface, then
    // the resources. The product's editor base runs it before its description
    // goes, since the OpenGL elements point into the description.
    void closeEditor();

private:
    void timerCallback() override;
    void placeResizeCorner();
    // The zoom for the window's size, given to the surface with its size in layout units.
    void applyContentZoom();
    void loadResources(const GUIDescription& description);
    void createElements(const GUIDescription& description);
    void createOpenGLElements(const GUIDescription& description);
    template <typename Record>
    void createKind(const std::vector<Record>& records, const ElementMaker<Record>& maker, const char* kind);

    std::multimap<juce::String, std::unique_ptr<GUIElement>> elements;
    std::unique_ptr<OpenGLComponent> mainView;
    float scaleFactor = 1.0f;
    float zoom = 1.0f;
    // The size the content is drawn 1:1 at, when it scales with the window; else empty.
    juce::Rectangle<int> zoomBase;
    PluginProcessorCommons* processor;
    std::map<juce::String, juce::Image> images;
    std::map<juce::String, juce::Image> halfSizeImages;
    std::map<juce::String, std::unique_ptr<juce::Drawable>> drawables;
    bool initialised = false;
    int maxLayer = 0;
    bool useOpenGL = false;
    double lastTickMs = 16.0;
    // The effective scale of the last layout.
    float lastScale = 0.1f;
    std::unique_ptr<ResizeCorner> resizeCorner;
    int resizeCornerSize = 0;
    bool sizeLimited = false;
    // The size saveState reports, kept by resized for hosts that save on another thread.
    std::atomic<int> currentWidth { 0 };
    std::atomic<int> currentHeight { 0 };

    // The state source the handler holds. A member rather than a base: a save
    // on the host's thread then never meets the editor half built or half torn
    // down (registered once the product's editor is complete, unregistered
    // before any of it goes).
    class SizeStateItem : public PluginStateDataSource
    {
    public:
        explicit SizeStateItem(PluginEditorCommons& owner) : PluginStateDataSource(nullptr), editor(owner) {}
        ParameterSet saveState(bool slotPart) override { return editor.saveState(slotPart); }
        void restoreState(PluginStateHandler& stateHandler, bool slotPart) override
        {
            editor.restoreState(stateHandler, slotPart);
        }

    private:
        PluginEditorCommons& editor;
    };
    SizeStateItem sizeState { *this };
    bool closed = false;
    std::set<juce::String> reportedIds;
    // Frame tick scratch, kept to avoid allocating every frame.
    std::vector<GUIElement*> tickOrder;
    juce::uint64 removals = 0;
};
} // namespace KZ
