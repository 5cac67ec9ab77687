/*
 * Holds the page's element ids as inline constants, so many source files can include them without
 * duplicate definitions. The text before the first underscore tells the kind of element, and the
 * rest tells elements of one kind apart. The compiler checks the constant's name but not its text,
 * so a changed value must also be changed wherever the text is written out. Compare ids as text:
 * equal literals in two places need not share an address.
 */
#pragma once

// Ids of the elements of the Sources page (list, panner, source and listener controls)
// that more than one file names: the description, the behaviour, other groups'
// reactions, the pictures and the tests. A misspelt name then fails to compile.
namespace SourcesPageIds
{
// The sources list (its model is `SourcesList`).
inline constexpr const char* sourcesList = "listBox_sources";

// buildSourcesPage writes this text out as a literal, so the two must stay equal.
inline constexpr const char* sourcesPanningViewport = "viewport_sourcesPanning";
inline constexpr const char* sourcesMetalViewport = "viewport_sourcesMetal";
inline constexpr const char* backgroundSourcesPanningImage = "image_backgroundSourcesPanning";
// Differs from the id above only in the final b.
inline constexpr const char* backgroundSourcesPanningbImage = "image_backgroundSourcesPanningb";
inline constexpr const char* sourceTypeButton = "button_sourceType";
inline constexpr const char* sourceTypeLabel = "label_sourceType";
inline constexpr const char* sourceXLabel = "label_sourceX";
// X has a back image between its label and slider. The Y and Z ids below are a label and a slider
// only, so code that goes through the axes cannot expect an image for each.
inline constexpr const char* sourceXBackImage = "image_sourceXBack";
inline constexpr const char* sourceXSlider = "slider_sourceX";
inline constexpr const char* sourceazimuthLabel = "label_sourceazimuth";
// Shortened to Azi, where the label and slider spell out azimuth in lower case; swapping the
// prefix does not lead from one to the other.
inline constexpr const char* sourceAziBackImage = "image_sourceAziBack";
inline constexpr const char* sourceazimuthSlider = "slider_sourceazimuth";
inline constexpr const char* sourceYLabel = "label_sourceY";
inline constexpr const char* sourceYSlider = "slider_sourceY";
inline constexpr const char* sourceelevationLabel = "label_sourceelevation";
inline constexpr const char* sourceelevationSlider = "slider_sourceelevation";
inline constexpr const char* sourcedistanceLabel = "label_sourcedistance";
inline constexpr const char* sourcedistanceSlider = "slider_sourcedistance";
inline constexpr const char* sourceZLabel = "label_sourceZ";
inline constexpr const char* sourceZSlider = "slider_sourceZ";
inline constexpr const char* sourcedrywetLabel = "label_sourcedrywet";
inline constexpr const char* sourcedrywetSlider = "slider_sourcedrywet";
inline constexpr const char* listenerAziLabel = "label_listenerAzi";
// The l after "source" is all that separates this from "image_sourceAziBack". The matching Ele and
// Roll images carry the same l, although their labels and sliders begin with "listener".
inline constexpr const char* sourcelAziBackImage = "image_sourcelAziBack";
inline constexpr const char* listenerAziSlider = "slider_listenerAzi";
inline constexpr const char* sourcespreadLabel = "label_sourcespread";
inline constexpr const char* sourcespreadSlider = "slider_sourcespread";
inline constexpr const char* listenerEleLabel = "label_listenerEle";
inline constexpr const char* sourcelEleBackImage = "image_sourcelEleBack";
inline constexpr const char* listenerEleSlider = "slider_listenerEle";
inline constexpr const char* listenerRollLabel = "label_listenerRoll";
inline constexpr const char* sourcelRollBackImage = "image_sourcelRollBack";
inline constexpr const char* listenerRollSlider = "slider_listenerRoll";
inline constexpr const char* sourceVolumeLabel = "label_sourceVolume";
inline constexpr const char* sourceVolumeBackImage = "image_sourceVolumeBack";
inline constexpr const char* sourceVolumeSlider = "slider_sourceVolume";
// This set has tlc, c and brc pieces; the pan set further down also has a trc piece.
inline constexpr const char* srcListTlcImage = "image_SrcList_tlc";
inline constexpr const char* srcListCImage = "image_SrcList_c";
inline constexpr const char* srcListBrcImage = "image_SrcList_brc";
// Writes listbox in lower case, unlike "listBox_sources".
inline constexpr const char* listboxSourcesScrollbarDrawing = "drawing_listbox_sources_scrollbar";
inline constexpr const char* sourceAddButton = "button_sourceAdd";
inline constexpr const char* sourceRemButton = "button_sourceRem";
inline constexpr const char* sourceSetupButton = "button_sourceSetup";
inline constexpr const char* selectListenerButton = "button_selectListener";
inline constexpr const char* panTlcImage = "image_pan_tlc";
inline constexpr const char* panTrcImage = "image_pan_trc";
inline constexpr const char* panCImage = "image_pan_c";
inline constexpr const char* panBrcImage = "image_pan_brc";
inline constexpr const char* pannerdisplayBackground2Drawing = "drawing_pannerdisplay_background2";
inline constexpr const char* pannerClippingViewport = "viewport_pannerClipping";
// Shares its tail with "comboBox_pannerAutomationMode"; only the prefix separates the button from
// the combo box.
inline constexpr const char* pannerAutomationModeButton = "button_pannerAutomationMode";
inline constexpr const char* pannerView3dButton = "button_pannerView_3d";
inline constexpr const char* pannerViewTopButton = "button_pannerView_top";
inline constexpr const char* pannerViewSideButton = "button_pannerView_side";
// Also the beginning of the next id, so match the whole text and not a prefix.
inline constexpr const char* pannerViewMapButton = "button_pannerView_map";
inline constexpr const char* pannerViewMapSpeakersButton = "button_pannerView_map_speakers";
inline constexpr const char* comboBoxAutom3Image = "image_comboBox_autom3";
inline constexpr const char* pannerAutomationModeComboBox = "comboBox_pannerAutomationMode";
inline constexpr const char* sourceAutoParamsButton = "button_sourceAutoParams";
// The b variant comes first here; the plain id follows.
inline constexpr const char* pannerObjectbImage = "image_panner_objectb";
inline constexpr const char* pannerObjectImage = "image_panner_object";
inline constexpr const char* pannerRoomMesh = "mesh_panner_room";
} // namespace SourcesPageIds
