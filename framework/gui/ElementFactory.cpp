/*
 * Builds the table through which description records become GUI elements. makeDefault stores one
 * callable per record type; each makes the matching class on the heap and returns it as a
 * GUIElement that the caller owns. The element headers are included here and not in the factory's
 * header, so code that merely passes a factory around doesn't depend on them. The lambdas capture
 * nothing, so a factory can be copied freely and can outlive the call that made it.
 */
#include "framework/gui/ElementFactory.h"

#include "framework/gui/GUI3DMeshObject.h"
#include "framework/gui/GUIColourOverlay.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIEQCurve.h"
#include "framework/gui/GUIElement.h"
#include "framework/gui/GUIFrequencyAnalyser.h"
#include "framework/gui/GUIGroupComponent.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIPanner.h"
#include "framework/gui/GUIPiano.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUITickBoxes.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUIChannelAssignment.h"
#include "framework/gui/GUIMetering.h"
#include "framework/gui/GUIColourSelector.h"

namespace KZ
{
// A field left unassigned here stays an empty std::function, and calling one of those throws, so a
// caller has to test a maker before using it. The assignments are independent of one another and
// their order has no effect.
ElementFactory ElementFactory::makeDefault()
{
    // One line per element kind as the kinds arrive, e.g.
    // factory.button = [](const ButtonDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIButton>(d, &e); };
    ElementFactory factory;
    // The editor arrives as a reference and is passed on as a pointer, so the constructors called
    // from here get a non-null owner. Returning the derived pointer as a GUIElement needs the
    // complete class, which is what the includes above are for.
    factory.group = [](const GroupDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIGroupComponent>(d, &e); };
    factory.viewport = [](const ViewportDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIViewport>(d, &e); };
    factory.dialogWindow = [](const DialogWindowDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUIDialogWindow>(d, &e);
    };
    factory.image = [](const ImageDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIImage>(d, &e); };
    factory.drawing = [](const DrawingDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIDrawing>(d, &e); };
    factory.colourOverlay = [](const ColourOverlayDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUIColourOverlay>(d, &e);
    };
    factory.label = [](const LabelDescription& d, PluginEditorCommons& e) { return std::make_unique<GUILabel>(d, &e); };
    factory.textField = [](const TextFieldDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUITextField>(d, &e);
    };
    factory.meshObject = [](const MeshObjectDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUI3DMeshObject>(d, &e);
    };
    factory.panner = [](const PannerDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIPanner>(d, &e); };
    factory.frequencyAnalyser = [](const FrequencyAnalyserDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUIFrequencyAnalyser>(d, &e);
    };
    factory.eqCurve = [](const EQCurveDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIEQCurve>(d, &e); };
    factory.piano = [](const PianoDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIPiano>(d, &e); };
    factory.listBox = [](const ListBoxDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIListBox>(d, &e); };
    factory.channelAssignment = [](const ChannelAssignmentDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUIChannelAssignment>(d, &e);
    };
    factory.metering = [](const MeteringDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIMetering>(d, &e); };
    factory.colourSelector = [](const ColourSelectorDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUIColourSelector>(d, &e);
    };
    factory.slider = [](const SliderDescription& d, PluginEditorCommons& e) { return std::make_unique<GUISlider>(d, &e); };
    factory.button = [](const ButtonDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIButton>(d, &e); };
    factory.tickBoxes = [](const TickBoxesDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUITickBoxes>(d, &e);
    };
    factory.comboBox = [](const ComboBoxDescription& d, PluginEditorCommons& e) {
        return std::make_unique<GUIComboBox>(d, &e);
    };
    // Returned by value, so whoever replaces a maker changes their own table and not the one
    // another caller gets.
    return factory;
}
} // namespace KZ
