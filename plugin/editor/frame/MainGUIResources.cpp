/*
 * Fills a description with the editor's size limits, look and feel, and one descriptor for each
 * picture atlas, shader, label target and mesh group. Each descriptor gets a set of feature flags,
 * copied over by one shared function, and is registered under the name that elements use to refer
 * to it. Pictures come from a lookup function passed in by the caller, which may be null. The host
 * check stands apart: it only answers whether a host needs a fixed size, and the caller passes
 * such a decision to the build.
 */
#include "plugin/editor/frame/MainGUIResources.h"

#include "framework/gui/AtlasSpec.h"
#include "framework/gui/EditorFont.h"
#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/gui/ToolkitShaders.h"
#include "plugin/editor/frame/MainAtlases.h"

namespace MainGUIResources
{
namespace
{
// The plain and mesh shaders write straight colours.
constexpr int srcAlpha = KZ::OGLShaderDescriptor::blendSourceAlpha;

// Everything defaults to off, so an empty pair of braces means a descriptor with no optional
// features.
struct Flags
{
    bool translation = false, rotation = false, scale = false, visibility = false, clipWindow = false,
         overlayColour = false, replacementColour = false, uniformsTexture = false, screenPosition = false,
         floatVec3 = false, floatVec4 = false, fadeAlpha = false, bounds = false, lighting = false;
};

// Writes every flag, the false ones included, so anything set on the descriptor earlier is
// overwritten. A new flag needs a line here as well as in the struct, or setting it has no effect.
void apply(KZ::OGLShaderDescriptor& d, const Flags& f)
{
    d.useTranslation = f.translation;
    d.useRotation = f.rotation;
    d.useScale = f.scale;
    d.useVisibility = f.visibility;
    d.useClipWindow = f.clipWindow;
    d.useOverlayColour = f.overlayColour;
    d.useReplacementColour = f.replacementColour;
    d.useUniformsTexture = f.uniformsTexture;
    d.useScreenPosition = f.screenPosition;
    d.useFloatVec3 = f.floatVec3;
    d.useFloatVec4 = f.floatVec4;
    d.useFadeAlpha = f.fadeAlpha;
    d.useBounds = f.bounds;
    d.useLighting = f.lighting;
}

// The name must be a row of the atlas table, because the result is dereferenced; the assertion
// reports a wrong name in debug builds only. Without a picture lookup the descriptor is still
// made, with empty picture data, so the description can be built without the artwork.
void addAtlas(KZ::GUIDescription& description, PictureLookup pictures, const char* name, const Flags& flags,
              bool linear = true)
{
    const auto* atlas = KZ::findAtlas(MainAtlases::all, name);
    jassert(atlas != nullptr);
    apply(KZ::addAtlasDescriptor(description, *atlas, pictures != nullptr ? pictures(name) : KZ::EmbeddedData {}, linear),
          flags);
}

// Returns the descriptor so that the caller can attach its own fragment code; those that attach
// none keep the descriptor's default.
KZ::OGLShaderDescriptor& addPlain(KZ::GUIDescription& description, const char* name, const Flags& flags)
{
    // A plain shader descriptor is the base record itself: the drawing element.
    auto& d = description.addDescriptor<KZ::OGLShaderDescriptor>(name);
    apply(d, flags);
    d.blendSource = srcAlpha;
    return d;
}

// Unlike the plain and mesh helpers, this leaves the blend source as the descriptor has it.
KZ::OGLTargetDescriptor& addLabels(KZ::GUIDescription& description, const char* name, const Flags& flags)
{
    auto& d = description.addDescriptor<KZ::OGLTargetDescriptor>(name);
    apply(d, flags);
    return d;
}

void addMeshes(KZ::GUIDescription& description, const char* name, const Flags& flags)
{
    auto& d = description.addDescriptor<KZ::OGLMeshGroupDescriptor>(name);
    apply(d, flags);
    d.blendSource = srcAlpha;
}

} // namespace

// Tests from the surest sign to the loosest: the detected host type, then a versioned name
// anywhere in the path, then the bare name in the file name. Case is ignored in both text tests.
bool isFixedSizeHost(juce::PluginHostType::HostType type, const juce::String& hostPath)
{
    using T = juce::PluginHostType;
    switch (type)
    {
        case T::SteinbergWavelab5:
        case T::SteinbergWavelab6:
        case T::SteinbergWavelab7:
        case T::SteinbergWavelab8:
        case T::SteinbergWavelabGeneric:
            return true;
        default: break;
    }
    // Catches a versioned folder even if the program file has another name: a path with the folder
    // "Wavelab 7" and the file "Host.exe" matches here.
    for (const auto* version : { "Wavelab 5", "Wavelab 6", "Wavelab 7", "Wavelab 8" })
        if (hostPath.containsIgnoreCase(version))
            return true;
    // Looks at the file name alone, so a different program that merely sits in a folder called
    // "Wavelab" is not taken for the host.
    return juce::File(hostPath).getFileName().containsIgnoreCase("Wavelab");
}

// Registers three text areas for each of 64 rows, 192 in all, with the row number at the end of
// the name, from "sschannelazi0" to "sschannelazi63". Code that draws these texts has to form the
// names in the same way.
void addSpeakerRowAreas(KZ::OGLTargetDescriptor& labels)
{
    for (int n = 0; n < 64; ++n)
    {
        labels.addComponentArea("sschannelazi" + juce::String(n), { 0.0f, 0.0f, 80.0f, 40.0f });
        labels.addComponentArea("sschannelele" + juce::String(n), { 0.0f, 0.0f, 80.0f, 40.0f });
        labels.addComponentArea("sschannelname" + juce::String(n), { 0.0f, 0.0f, 200.0f, 40.0f });
    }
}

// Replaces the description's size settings and look and feel, and resizes the editor at once while
// keeping its position.
void build(KZ::GUIDescription& description, KZ::PluginEditorCommons& editor, bool fixedSize, PictureLookup pictures)
{
    auto sizes = std::make_unique<KZ::EditorSizeDescription>();
    // Stays false even for a fixed size host; the limits below do that work.
    sizes->fixedSize = false;
    sizes->useOpenGL = true;
    sizes->scaleWithWindow = true;
    const juce::Rectangle<int> smallest { 0, 0, defaultWidth, defaultHeight };
    // The pair is the smallest and the largest size. For a fixed size both are the default, which
    // leaves no room to resize; otherwise the editor may grow up to the maximum.
    sizes->sizes = { smallest, fixedSize ? smallest : juce::Rectangle<int> { 0, 0, maximumWidth, maximumHeight } };
    description.sizeSettings = std::move(sizes);
    editor.setBounds(editor.getX(), editor.getY(), defaultWidth, defaultHeight);

    description.lookAndFeel = KZ::LookAndFeelCommons::makeWithEditorFont(editor);
    addResourceDescriptors(description, pictures);
}

// One flags variable is reused throughout. It is cleared before most entries, and where it is not,
// the entry deliberately shares or extends the flags of the one before, so check this when
// inserting a line.
void addResourceDescriptors(KZ::GUIDescription& description, PictureLookup pictures)
{
    Flags f;
    addAtlas(description, pictures, "background", {});
    f = {}; f.visibility = true;
    addAtlas(description, pictures, "RevBack", f);
    f = {}; f.visibility = true; f.clipWindow = true;
    addAtlas(description, pictures, "SrcBack", f);
    f = {}; f.visibility = true;
    // The three knob atlases share one set of flags.
    addAtlas(description, pictures, "KnobS", f);
    addAtlas(description, pictures, "Knob360", f);
    addAtlas(description, pictures, "KnobL", f);

    f = {}; f.translation = f.visibility = f.clipWindow = f.overlayColour = f.uniformsTexture = f.screenPosition = true;
    addPlain(description, "painter0", f);
    // The panner shader reads its mode and dimensions from floatV4 and its window from bnds, hence
    // the floatVec4 and bounds flags.
    f = {}; f.visibility = f.floatVec4 = f.bounds = true;
    addPlain(description, "pannerback", f).fragmentCode = [] { return buildPannerBackFragmentCode(); };

    f = {}; f.translation = f.rotation = f.visibility = f.replacementColour = f.uniformsTexture = true;
    addAtlas(description, pictures, "sourcenums", f);
    f = {}; f.translation = f.rotation = f.visibility = f.clipWindow = f.overlayColour = f.uniformsTexture = f.fadeAlpha = true;
    addAtlas(description, pictures, "gui", f);

    f = {}; f.translation = f.visibility = true;
    addLabels(description, "dlabels", f);
    f = {}; f.translation = f.visibility = f.clipWindow = f.uniformsTexture = true;
    // The speaker rows' areas are added to this label target only, so their texts must be drawn
    // through "blabels".
    addSpeakerRowAreas(addLabels(description, "blabels", f));

    f = {}; f.translation = f.visibility = f.clipWindow = f.uniformsTexture = f.screenPosition = f.floatVec4 = true;
    addPlain(description, "metering", f).fragmentCode = buildMeteringFragmentCode;
    f = {}; f.visibility = f.screenPosition = f.floatVec3 = f.floatVec4 = true;
    addPlain(description, "sliderarc", f).fragmentCode = [] { return buildSliderArcFragmentCode(); };
    f = {}; f.translation = f.visibility = f.clipWindow = f.overlayColour = f.replacementColour = f.uniformsTexture = f.screenPosition = true;
    addPlain(description, "painter", f);

    f = {}; f.translation = f.rotation = f.visibility = f.uniformsTexture = f.fadeAlpha = true;
    addAtlas(description, pictures, "gui2", f);
    addAtlas(description, pictures, "resize", {});

    f = {}; f.translation = f.rotation = f.scale = f.visibility = f.clipWindow = true;
    addMeshes(description, "pannerBMeshes", f);
    // Not cleared on purpose: these meshes keep the five flags of "pannerBMeshes" and add overlay
    // colour, uniforms texture and lighting.
    f.overlayColour = f.uniformsTexture = f.lighting = true;
    addMeshes(description, "pannerMeshes", f);

    f = {}; f.translation = f.visibility = f.fadeAlpha = true;
    addLabels(description, "hlabels", f);
    f = {}; f.translation = f.visibility = true;
    // The only atlas here that passes false for linear.
    addAtlas(description, pictures, "auth", f, false);
}

// Draws a centred frame with a grid, chosen by floatV4.w: up to 0.5 nothing, below 1.5 an x by y
// view, below 2.5 y by z, above that a fixed 12 by 6 grid. The smaller scale wins, so the view
// fits both ways. With w = 1, x = 10, y = 5 and a window of 458 by 258, both scales are 40, the
// frame is 432 by 232 at (13, 13) and cells are 40 pixels. Fragment coordinates count from the
// bottom, so py is flipped. Grid lines are skipped for cells under one pixel.
juce::String buildPannerBackFragmentCode()
{
    // Border m = 16. Pixel rules later in the list overwrite earlier ones.
    return R"(
    color = vec4(0.0);
    if (floatV4.w > 0.5)
    {
        float m = 16.0;
        float winW = bnds.z;
        float winH = bnds.w;
        float aw; float ah; float cw; float ch;
        if (floatV4.w < 1.5)
        {
            float sx = (winW - 26.0 - 2.0 * m) / floatV4.x;
            float sy = (winH - 26.0 - 2.0 * m) / floatV4.y;
            float s = min(sx, sy);
            aw = floor(floatV4.x * s + 2.0 * m);
            ah = floor(floatV4.y * s + 2.0 * m);
        }
        else if (floatV4.w < 2.5)
        {
            float sy = (winW - 26.0 - 2.0 * m) / floatV4.y;
            float sz = (winH - 26.0 - 2.0 * m) / floatV4.z;
            float s = min(sy, sz);
            aw = floor(floatV4.y * s + 2.0 * m);
            ah = floor(floatV4.z * s + 2.0 * m);
        }
        else
        {
            aw = floor(winW - 20.0 - 2.0 * m);
            ah = floor(winH - 20.0 - 2.0 * m);
        }
        float ax = floor((winW - aw) * 0.5);
        float ay = floor((winH - ah) * 0.5);
        float ix = ax + m;
        float iy = ay + m;
        float iw = aw - 2.0 * m;
        float ih = ah - 2.0 * m;
        if (floatV4.w < 1.5) { cw = ih / floatV4.y; ch = cw; }
        else if (floatV4.w < 2.5) { cw = iw / floatV4.y; ch = cw; }
        else { cw = iw / 12.0; ch = ih / 6.0; }
        float px = float(int(gl_FragCoord.x / scrScale - bnds.x));
        float py = float(int(reso.y - gl_FragCoord.y / scrScale - bnds.y));
        vec4 gridColour = vec4(0.698, 0.898, 1.0, 0.05);
        bool inX = px >= ix && px <= ix + iw;
        bool inY = py >= iy && py <= iy + ih;
        if (inX && inY)
        {
            if (cw >= 1.0 && mod(px - ix, cw) < 1.0) color = gridColour;
            if (ch >= 1.0 && mod(iy + ih - py, ch) < 1.0) color = gridColour;
            if (px == ix + iw || py == iy || py == iy + ih) color = gridColour;
        }
        vec4 edgeColour = vec4(102.0 / 255.0, 204.0 / 255.0, 1.0, 1.0);
        bool onX = px >= ax && px <= ax + aw;
        bool onY = py >= ay && py <= ay + ah;
        if ((onY && (px == ax || px == ax + aw)) || (onX && (py == ay || py == ay + ah))) color = edgeColour;
        if (px == ax - 3.0 && py >= ay + ah - 48.0 && py <= ay + ah + 3.0) color = edgeColour;
        if (py == ay + ah + 3.0 && px >= ax - 3.0 && px <= ax + 47.0) color = edgeColour;
    }
)";
}

// Holds no shader text of its own: the toolkit's code is passed through unchanged, so the look of
// the meters is edited there.
juce::String buildMeteringFragmentCode()
{
    return KZ::ToolkitShaders::meteringFragmentCode();
}

// Passed through from the toolkit in the same way, for the "sliderarc" descriptor.
juce::String buildSliderArcFragmentCode()
{
    return KZ::ToolkitShaders::sliderArcFragmentCode();
}
} // namespace MainGUIResources
