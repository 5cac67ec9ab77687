/*
 * Shows a picture either as instances of an OpenGL element or through a child image component.
 * initialise() looks up the element and its kind, then runs the set-up callback, which may switch
 * to a component target through setImage(). openGLReady() makes the instances; until then both ids
 * are -1 and calls on the instances have no effect. From then on layout() and updateInstances()
 * keep the instances at the component's place in the editor, and a target's pixels are redrawn
 * whenever its atlas changes.
 */
#include "framework/gui/GUIImage.h"

#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "framework/opengl/OpenGLSVG.h"

namespace KZ
{
GUIImage::GUIImage(const ImageDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), placement(d.placement), setup(d.setup)
{
    // A small size above zero stands in until layout() sets the real bounds.
    mainComponent.setSize(10, 10);
    components.push_back(&mainComponent);
}

GUIImage::~GUIImage()
{
    mainComponent.removeComponentListener(this);
    disconnectAll();
    // The element was looked up in the main view, so the pointer is used only while the editor
    // still has one.
    if (glElement != nullptr && editor->getMainView() != nullptr)
        forEachInstance([this](int id) { glElement->removeInstance(id, true); });
}

int GUIImage::subImageCount() const
{
    // Never below 1, so a description without textures still counts as one picture.
    return std::max(1, static_cast<int>(description->textures.size()));
}

void GUIImage::initialise()
{
    auto* view = editor->getMainView();
    if (drawnByOpenGL && view != nullptr && ! description->textures.empty())
    {
        // The first texture's name alone picks the element. One that is neither SVG nor atlas is
        // dropped and the kind stays none, so openGLReady() makes no instance unless the set-up
        // supplies a target.
        glElement = view->findElement(description->textures.front().name);
        if (dynamic_cast<OpenGLSVG*>(glElement) != nullptr)
            kind = Kind::svg;
        else if (dynamic_cast<OpenGLMultiImage*>(glElement) != nullptr)
            kind = Kind::atlas;
        else
            glElement = nullptr;
    }
    mainComponent.setInterceptsMouseClicks(false, true);
    mainComponent.addComponentListener(this);
    if (! drawnByOpenGL)
    {
        imageComponent = std::make_unique<juce::ImageComponent>();
        imageComponent->setImagePlacement(juce::RectanglePlacement(placement));
        imageComponent->setInterceptsMouseClicks(false, true);
        imageComponent->setVisible(true);
        mainComponent.addAndMakeVisible(*imageComponent);
    }
    // Runs after the element lookup and after the image component exists, because setImage()
    // called from here needs the image component on one path and must override the element found
    // above on the other.
    if (setup)
        setup(*this);
    frameTick();
}

void GUIImage::setImage(const juce::Image& image, const juce::String& target)
{
    if (! drawnByOpenGL)
    {
        if (imageComponent != nullptr)
            imageComponent->setImage(image);
        return;
    }
    auto* view = editor->getMainView();
    // Instances already made cannot move to another element.
    if (view == nullptr || mainInstance >= 0)
        return;
    if (auto* found = dynamic_cast<OpenGLComponentTarget*>(view->findElement(target)))
    {
        glElement = found;
        kind = Kind::target;
        targetName = target;
        // A deep copy, since juce::Image shares its pixels: later edits by the caller do not show
        // up when the target is redrawn. If the name is not a component target, the element chosen
        // earlier stays.
        heldImage = image.createCopy();
    }
}

void GUIImage::openGLReady(bool)
{
    // Instances are made once; a repeated call ends here.
    if (glElement == nullptr || mainInstance >= 0)
        return;
    const auto& textures = description->textures;
    const auto& features = glElement->getDescriptor();
    // A copy that could not be hidden would draw the previous state over the picture.
    const bool withCopy = features.useVisibility && features.useFadeAlpha;
    if (kind == Kind::atlas)
    {
        OpenGLMultiImageMeshDescriptor mesh;
        const auto first = textures.front().region;
        // The mesh covers the first state's region, and each state shifts it by the distance
        // between top-left corners. Regions at (10, 20) and (10, 60) give offsets (0, 0) and (0,
        // 40). A state out of range is clamped, so state 5 of these two uses (0, 40).
        mesh.area = first.toFloat();
        std::vector<juce::Point<int>> offsets;
        for (const auto& t : textures)
            offsets.push_back(t.region.getPosition() - first.getPosition());
        // The offsets are captured by value because the vector is local to this call, while the
        // mesh is handed on to the element.
        mesh.stateOffset = [offsets](int state) {
            return offsets.empty() ? juce::Point<int>()
                                   : offsets[static_cast<size_t>(std::clamp(state, 0, static_cast<int>(offsets.size()) - 1))];
        };
        mainInstance = glElement->addInstance(subImageCount(), description->depth, juce::Colours::transparentBlack, mesh,
                                              true);
        // The copy is tried only after the main instance succeeded, so a valid second id implies a
        // valid main id.
        if (withCopy && mainInstance >= 0)
            secondInstance = glElement->addInstance(subImageCount(), description->depth, juce::Colours::transparentBlack,
                                                    mesh, true);
    }
    else if (kind == Kind::svg)
    {
        mainInstance = glElement->addInstance(1, description->depth, juce::Colours::transparentBlack,
                                              OpenGLSVGMeshDescriptor {}, true);
        if (withCopy && mainInstance >= 0)
            secondInstance = glElement->addInstance(1, description->depth, juce::Colours::transparentBlack,
                                                    OpenGLSVGMeshDescriptor {}, true);
    }
    else if (kind == Kind::target)
    {
        auto* target = static_cast<OpenGLComponentTarget*>(glElement);
        OpenGLComponentTargetDescriptor p;
        p.area = { 0.0f, 0.0f, static_cast<float>(heldImage.getWidth()), static_cast<float>(heldImage.getHeight()) };
        p.requested = { p.area.getWidth(), p.area.getHeight() };
        mainInstance = target->addInstance(1, description->depth, juce::Colours::transparentBlack, p, true);
        // Connected before the update is requested, so a change signalled during that request is
        // not missed.
        target->atlasChanged.connect(this, [this] { refreshTargetImage(); });
        target->updateComponentImage(mainInstance, {});
    }
    if (mainInstance < 0)
        return;
    // Provisional bounds, relative to the parent. updateInstances() returned early as long as
    // there was no instance and left editorBounds unset, so its next run replaces these with the
    // bounds in the editor.
    const auto bounds = mainComponent.getBounds().toDouble();
    const int frames = kind == Kind::atlas ? subImageCount() : 1;
    forEachInstance([&](int id) {
        for (int i = 0; i < frames; ++i)
            glElement->setInstanceFrame(bounds, instanceRotation, id, i, true, true, true);
    });
    // A duration of 0 switches at once.
    if (features.useVisibility)
        glElement->fadeInstance(true, mainInstance, 0.0f);
    hideCopy();
    if (kind == Kind::atlas)
        forEachInstance([this](int id) { glElement->setInstanceState(0, id); });
}

void GUIImage::hideCopy()
{
    // Repeated after each visibility change of the main instance, so that the copy does not come
    // into view with it.
    if (glElement != nullptr && secondInstance >= 0)
        glElement->fadeInstance(false, secondInstance, 0.0f);
}

void GUIImage::refreshTargetImage()
{
    auto* target = dynamic_cast<OpenGLComponentTarget*>(glElement);
    if (target == nullptr || mainInstance < 0 || ! heldImage.isValid())
        return;
    // The lock is held from reading the area until the dirty flag is set, so that rendering under
    // the same lock meets neither a moved area nor a half-drawn picture.
    const ScopedRenderLock lock(target->getHost().getRenderLock());
    const auto area = target->getInstanceBounds(mainInstance);
    if (area.isEmpty())
        return;
    const float scale = target->getSnapshotScale();
    // Cleared first, because transparent parts of the new picture would otherwise let the old one
    // show through. The clip below keeps an oversized picture from spilling into neighbouring
    // areas of the shared atlas.
    target->atlasImage.clear(area);
    juce::Graphics g(target->atlasImage);
    g.reduceClipRegion(area);
    // The held image counts as drawn at double size, hence the half: 200 pixels at scale 1.5
    // become 150. The minimum of 1 avoids an empty image.
    const int w = std::max(1, static_cast<int>(static_cast<float>(heldImage.getWidth()) * scale * 0.5f));
    const int h = std::max(1, static_cast<int>(static_cast<float>(heldImage.getHeight()) * scale * 0.5f));
    g.drawImageAt(heldImage.rescaled(w, h, juce::Graphics::highResamplingQuality), area.getX(), area.getY());
    target->atlasImageDirty.store(true);
}

void GUIImage::layout()
{
    const auto r0 = computeBounds(0);
    layoutBounds = r0;
    mainComponent.setBounds(r0);
    const float scale = editor->getRenderScale();
    // The software picture is made again only when scale or size changed; the cached scale starts
    // at 10000 so that the first layout counts as a change. With no images or drawables, a picture
    // given through setImage() is left in place.
    if (scale != cachedImageScale || r0.getWidth() != cachedImageWidth || r0.getHeight() != cachedImageHeight)
    {
        cachedImageScale = scale;
        cachedImageWidth = r0.getWidth();
        cachedImageHeight = r0.getHeight();
        if (imageComponent != nullptr && (! images.empty() || ! drawables.empty()))
            imageComponent->setImage(softwarePicture(r0, scale));
    }
    if (drawnByOpenGL)
    {
        if (glElement != nullptr && glElement->getDescriptor().useClipWindow)
            forEachInstance([this](int id) { glElement->setInstanceClipWindow(getInstanceClipRect().toDouble(), id); });
        // Forces a placement even if the bounds are equal, since a new render scale alone would
        // not pass the comparison in updateInstances().
        needsInstanceUpdate = true;
        updateInstances(false);
    }
    else if (imageComponent != nullptr)
    {
        imageComponent->setBounds(mainComponent.getLocalBounds());
    }
    laidOut = true;
}

void GUIImage::updateInstances(bool force)
{
    if (mainInstance < 0 || ! drawnByOpenGL || glElement == nullptr)
        return;
    const auto a = getBoundsInEditor();
    if (a != editorBounds || needsInstanceUpdate || force)
    {
        // Must be worked out before editorBounds takes the new value.
        const bool resized = a.getWidth() != editorBounds.getWidth() || a.getHeight() != editorBounds.getHeight();
        editorBounds = a;
        const float scale = editor->getRenderScale();
        const bool scaleChanged = scale != renderScale;
        renderScale = scale;
        const int frames = kind == Kind::atlas ? subImageCount() : 1;
        // An SVG raster reaches the texture at the next link.
        const bool relink = scaleChanged || (kind == Kind::svg && resized);
        forEachInstance([&](int id) {
            for (int i = 0; i < frames; ++i)
                glElement->setInstanceFrame(a.toDouble(), instanceRotation, id, i, true, true, relink);
            if (glElement->getDescriptor().useScreenPosition)
                glElement->setInstanceScreenPosition(a.getX(), a.getY(), id);
        });
        if (kind == Kind::target)
        {
            // Areas sized for a smaller scale would show a blurred snapshot: pack again.
            auto* target = static_cast<OpenGLComponentTarget*>(glElement);
            // With areas packed at scale 1.5, a change to 2.0 packs again, while a change to 1.0
            // keeps the areas, which are large enough.
            if (scaleChanged && target->getHost().getRenderScale() > target->getPackScale())
                target->updateComponentImage(-1, {});
            refreshTargetImage();
        }
        needsInstanceUpdate = false;
    }
    GUIElement::updateInstances(force);
}

void GUIImage::fade(bool visible, int fadeMs)
{
    if (glElement != nullptr && mainInstance >= 0)
        glElement->fadeInstance(visible, mainInstance, static_cast<float>(fadeMs));
    hideCopy();
}

void GUIImage::componentVisibilityChanged(juce::Component& component)
{
    if (drawnByOpenGL && glElement != nullptr && mainInstance >= 0 && glElement->getDescriptor().useVisibility)
        glElement->fadeInstance(component.isVisible(), mainInstance, 0.0f);
    hideCopy();
    GUIElement::componentVisibilityChanged(component);
}

void GUIImage::setAlpha(float alpha)
{
    // The value is not stored: on the OpenGL path it reaches only instances that exist already, so
    // call this after openGLReady().
    if (drawnByOpenGL)
    {
        if (glElement != nullptr)
            forEachInstance([&](int id) { glElement->setInstanceAlpha(alpha, id); });
    }
    else if (imageComponent != nullptr)
    {
        imageComponent->setAlpha(alpha);
    }
}

void GUIImage::setInstanceState(int state)
{
    if (glElement != nullptr && mainInstance >= 0)
    {
        glElement->setInstanceState(state, mainInstance);
        // The copy trails one state behind: after calls with 2 and then 3, the main instance shows
        // 3 and the copy holds 2.
        if (secondInstance >= 0)
            glElement->setInstanceState(previousState, secondInstance);
    }
    previousState = state;
}

void GUIImage::setInstanceFlags(unsigned int flags)
{
    if (glElement != nullptr)
        forEachInstance([&](int id) { glElement->setInstanceLayer(static_cast<int>(flags), id); });
}

void GUIImage::setInstanceValue(float rotation, bool apply)
{
    // Stored even when not applied, because each later placement passes it on with the bounds.
    instanceRotation = rotation;
    if (! apply || glElement == nullptr)
        return;
    const int frames = kind == Kind::atlas ? subImageCount() : 1;
    forEachInstance([&](int id) {
        for (int i = 0; i < frames; ++i)
            glElement->setInstanceFrameAngle(rotation, id, i);
    });
}

void GUIImage::setReplacementColour(const juce::Colour& colour)
{
    if (glElement != nullptr)
        forEachInstance([&](int id) { glElement->setInstanceReplacementColour(colour, id); });
}
} // namespace KZ
