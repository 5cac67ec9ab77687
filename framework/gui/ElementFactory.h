#pragma once

#include "framework/gui/GUIDescription.h"

#include <functional>
#include <memory>

namespace KZ
{
class GUIElement;
class PluginEditorCommons;

template <typename Record>
using ElementMaker = std::function<std::unique_ptr<GUIElement>(const Record&, PluginEditorCommons&)>;

// How the editor turns each list of its description into elements, one maker
// per kind. A kind without a maker creates nothing (the editor logs it);
// element kinds fill their maker in makeDefault, and an editor may replace one.
struct ElementFactory
{
    ElementMaker<SliderDescription> slider;
    ElementMaker<TextFieldDescription> textField;
    ElementMaker<TickBoxesDescription> tickBoxes;
    ElementMaker<ButtonDescription> button;
    ElementMaker<ComboBoxDescription> comboBox;
    ElementMaker<GroupDescription> group;
    ElementMaker<ImageDescription> image;
    ElementMaker<LabelDescription> label;
    ElementMaker<ViewportDescription> viewport;
    ElementMaker<PannerDescription> panner;
    ElementMaker<DialogWindowDescription> dialogWindow;
    ElementMaker<ListBoxDescription> listBox;
    ElementMaker<ColourSelectorDescription> colourSelector;
    ElementMaker<ColourOverlayDescription> colourOverlay;
    ElementMaker<DrawingDescription> drawing;
    ElementMaker<MeteringDescription> metering;
    ElementMaker<FrequencyAnalyserDescription> frequencyAnalyser;
    ElementMaker<EQCurveDescription> eqCurve;
    ElementMaker<PianoDescription> piano;
    ElementMaker<MeshObjectDescription> meshObject;
    ElementMaker<ChannelAssignmentDescription> channelAssignment;

    // The factory with every element kind built so far.
    static ElementFactory makeDefault();
};
} // namespace KZ
