#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/AlignerReference.h"
#include "framework/opengl/OGLShaderDescriptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace KZ
{
class GUIButton;
class GUIComboBox;
class GUIImage;
class GUILabel;
class GUIListBoxModel;
class GUIPannerDataSource;
class GUISlider;
class GUITextField;
class GUIMetering;
class GUIFrequencyAnalyser;
class GUIEQCurve;
class GUIPiano;
class GUI3DMeshObject;

using LayoutRule = std::function<juce::Rectangle<int>(int part, const std::vector<const AlignerReference*>& references)>;

// One texture reference of an element: a resource of the same description.
struct StringItem
{
    juce::String name;
    // An atlas picture's area in the atlas's full-resolution pixels; for a label atlas the text's cell size.
    juce::Rectangle<int> region;
    // 1: the region is a vertical strip of equal frames; 0: one picture.
    int frameStrip = 0;
};

// The head every element description starts with.
struct ElementDescription
{
    juce::String id;
    // Ids of the layout rule's references, in the order it reads them; an empty id is the editor.
    std::vector<juce::String> references;
    LayoutRule layout;
    // Empty: the element sits directly on the editor.
    juce::String parent;
    // Z-order among siblings, and the pass in which the element is brought to the front.
    int depth = 0;
    std::vector<StringItem> textures;
};

struct EditorSizeDescription
{
    // Entry 0: default and minimum size; entry 1: maximum size.
    std::vector<juce::Rectangle<int>> sizes;
    bool fixedSize = false;
    bool useOpenGL = false;
    // The resize corner keeps the proportions of entry 0.
    bool keepAspectRatio = false;
    // A window larger than entry 0 shows the editor larger: its content is
    // drawn at the factor by which the tighter side outgrew entry 0 and laid
    // out in the window's size over that factor.
    bool scaleWithWindow = false;
};

// The element kinds' records: the head, then what each kind reads.
struct SliderDescription : ElementDescription
{
    bool useSliderComponent = false;
    bool valuePopup = false;
    juce::String labelAtlas;
    juce::Rectangle<int> labelRegion;
    int labelFrameStrip = 0;
    std::function<void(GUISlider&)> setup;
};

struct TextFieldDescription : ElementDescription
{
    int maxLength = 0;
    // A named area of the label atlas the field's picture keeps (so a field
    // made again reuses it); empty: an area of its own.
    juce::String textureKey;
    std::function<void(const juce::String&)> onTextCommitted;
    // Programmatic texts the field shows (ignored while the user edits).
    std::vector<Sender<const juce::String&>*> textSources;
    std::vector<juce::String> lines;
    std::function<void(GUITextField&)> setup;
};

struct TickBoxesDescription : ElementDescription
{
    int count = 0;
    int columns = 0;
    std::function<void(int)> onSelect;
    // What the row stands for, in a grid of rows (a channel's routing value).
    juce::int64 rowValue = 0;
};

struct ButtonDescription : ElementDescription
{
    bool toggles = false;
    // 0: two state frames, 1: three, 2: four.
    int frameCount = 0;
    juce::String labelAtlas;
    juce::Rectangle<int> labelRegion;
    int labelFrameStrip = 0;
    juce::String labelText;
    std::function<void(GUIButton&)> setup;
};

struct ComboBoxDescription : ElementDescription
{
    int style = 0;
    juce::String text;
    juce::String noItemsText;
    std::function<void(int)> onSelect;
    std::vector<juce::String> items;
    std::function<int()> selectedIndex;
    std::function<void(GUIComboBox&)> setup;
};

struct GroupDescription : ElementDescription
{
    int style = 0;
    juce::String text;
};

struct ImageDescription : ElementDescription
{
    int placement = juce::RectanglePlacement::stretchToFit;
    std::function<void(GUIImage&)> setup;
};

struct LabelDescription : ElementDescription
{
    std::vector<juce::String> lines;
    juce::Colour textColour { 0xffffffff };
    std::function<void(GUILabel&)> setup;
};

struct ViewportDescription : ElementDescription
{
    std::array<int, 4> margins {}; // left, top, right, bottom
    bool trimToContent = false;
    bool showHorizontalScrollBar = false;
    bool showVerticalScrollBar = false;
};

struct PannerDescription : ElementDescription
{
    GUIPannerDataSource* dataSource = nullptr;
};

struct DialogWindowDescription : ElementDescription
{
    juce::Colour backgroundColour { 0xff000000 };
    juce::String title;
    bool escapeKeyTriggersCloseButton = true;
    bool useNativeTitleBar = false;
    bool resizable = false;
    bool useBottomRightCornerResizer = false;
};

struct ListBoxDescription : ElementDescription
{
    // Not owned; may be null until the page sets one.
    GUIListBoxModel* model = nullptr;
    // Kept for the description's readers; the list box draws nothing itself.
    juce::String painterName;
    // Shift-click toggles a row instead of selecting it alone.
    bool multipleSelection = false;
};

struct ColourSelectorDescription : ElementDescription
{
};

struct ColourOverlayDescription : ElementDescription
{
    juce::String text;
    juce::Colour colour;
    // Descriptor name of the OpenGL resource it draws with.
    juce::String resourceName;
};

struct DrawingDescription : ElementDescription
{
    // Name of the plain shader descriptor it draws with.
    juce::String painter;
    int mode = 0;
    // Draws the element when it is painted as a component.
    std::function<void(juce::Graphics&)> paint;
};

// Layout parts: 0 the element, 2i + 1 meter i's bar, 2i + 2 its over indicator.
struct MeteringDescription : ElementDescription
{
    juce::String indicatorElementName;
    juce::String barElementName;
    // Both required; asked on every editor frame.
    std::function<int()> getMeterCount;
    // 1.0 is full scale.
    std::function<float(int)> getLevel;
    // What an indicator instance's value is while its meter is not over, and over.
    float indicatorValue = 0.0f;
    float indicatorOverValue = 1.0f;
    std::function<void(GUIMetering&)> setup;
};

struct FrequencyAnalyserDescription : ElementDescription
{
    // OpenGL resources: an optional background and the curve (a drawing with the data texture).
    juce::String backgroundResourceName;
    juce::String curveResourceName;
    // Configures the analyser (source, FFT, buffers, callbacks) under the audio kernel's lock.
    std::function<void(GUIFrequencyAnalyser&)> connect;
};

struct EQCurveDescription : ElementDescription
{
    // One text label that travels with the handle.
    struct Callbacks
    {
        // x, y: the label's centre relative to the handle's centre; w, h: its size.
        juce::Rectangle<int> labelOffset;
        std::function<juce::String()> getText;
        std::function<void(GUILabel&)> setupLabel;
    };
    // The OpenGL element (a drawing with the data texture) that draws the curve.
    juce::String openGLElementName;
    std::vector<Callbacks> callbacks;
    std::function<void(GUIEQCurve&)> setup;
};

struct PianoDescription : ElementDescription
{
    std::function<void(GUIPiano&)> setup;
};

struct MeshObjectDescription : ElementDescription
{
    std::function<void(GUI3DMeshObject&)> setup;
};

// Layout parts: 0 the grid, 1 the input strip, 2 the channel strip, 3 the tick area.
struct ChannelAssignmentDescription : ElementDescription
{
    std::array<int, 4> margins {}; // left, top, right, bottom
    bool keepContentAtMargins = false;
    bool horizontalScrollBar = false;
    bool verticalScrollBar = false;
    // One row per name.
    std::function<std::vector<juce::String>()> getChannelNames;
    // One column per entry; false: the input may not be chosen.
    std::function<std::vector<bool>()> getAvailableInputs;
    // Per channel the chosen input, -1 for none.
    std::function<std::vector<int>()> getAssignedInputs;
    // Handed on to every row of tick boxes unchanged.
    juce::int64 rowValue = 0;
    std::function<juce::Rectangle<int>(int input, const std::vector<const AlignerReference*>&)> inputLabelBounds;
    std::function<juce::Rectangle<int>(int channel, const std::vector<const AlignerReference*>&)> channelNumberBounds;
    std::function<juce::Rectangle<int>(int channel, const std::vector<const AlignerReference*>&)> channelNameBounds;
    std::function<juce::Rectangle<int>(int channel, int box, const std::vector<const AlignerReference*>&)> tickBoxBounds;
    // Optional last touch of an input number label.
    std::function<void(GUILabel&, int input)> setupInputLabel;
};

// An editor declared in code: its size settings, its OpenGL resources and one
// record per element, list by list in the order the editor creates them.
class GUIDescription
{
public:
    GUIDescription() = default;
    virtual ~GUIDescription() = default;
    GUIDescription(const GUIDescription&) = delete;
    GUIDescription& operator=(const GUIDescription&) = delete;

    // The first descriptor of that name, or null.
    const OGLShaderDescriptor* findDescriptor(const juce::String& name) const;

    template <typename Descriptor>
    Descriptor& addDescriptor(const juce::String& name)
    {
        auto descriptor = std::make_unique<Descriptor>();
        descriptor->name = name;
        auto& result = *descriptor;
        descriptors.push_back(std::move(descriptor));
        return result;
    }

    std::unique_ptr<EditorSizeDescription> sizeSettings;
    // In drawing order.
    std::vector<std::unique_ptr<OGLShaderDescriptor>> descriptors;
    std::vector<SliderDescription> sliders;
    std::vector<TextFieldDescription> textFields;
    std::vector<TickBoxesDescription> tickBoxes;
    std::vector<ButtonDescription> buttons;
    std::vector<ComboBoxDescription> comboBoxes;
    std::vector<GroupDescription> groups;
    std::vector<ImageDescription> images;
    std::vector<LabelDescription> labels;
    std::vector<ViewportDescription> viewports;
    std::vector<PannerDescription> panners;
    std::vector<DialogWindowDescription> dialogWindows;
    std::vector<ListBoxDescription> listBoxes;
    std::vector<ColourSelectorDescription> colourSelectors;
    std::vector<ColourOverlayDescription> colourOverlays;
    std::vector<DrawingDescription> drawings;
    std::vector<MeteringDescription> meterings;
    std::vector<FrequencyAnalyserDescription> frequencyAnalysers;
    std::vector<EQCurveDescription> eqCurves;
    std::vector<PianoDescription> pianos;
    std::vector<MeshObjectDescription> meshObjects;
    std::vector<ChannelAssignmentDescription> channelAssignments;
    // Every element's component uses it; null until the look and feel is built.
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    int resizeCornerSize = 20;
};
} // namespace KZ
