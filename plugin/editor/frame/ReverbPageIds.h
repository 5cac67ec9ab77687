/*
 * Holds the ids of the Reverb page's elements, together with stems that are beginnings of ids and
 * not always ids themselves. Where full ids and a stem overlap, as with the eq sliders, both spell
 * the same text separately. A change to one must therefore be carried over to the other, since the
 * compiler does not compare them.
 */
#pragma once

// Ids of the elements of the Reverb page and its groups (expert, source rendering, spatial EQ, reverb time display)
// that more than one file names: the description, the behaviour, other groups'
// reactions, the pictures and the tests. A misspelt name then fails to compile.
namespace ReverbPageIds
{
inline constexpr const char* reverbMainGroup = "group_reverb_main";
inline constexpr const char* reverbDisplayGroup = "group_reverb_display";
// buildReverbPage writes this text out as a literal, so a new value is needed there too.
inline constexpr const char* reverbParametersViewport = "viewport_reverbParameters";
inline constexpr const char* revMetalImage = "image_RevMetal";
inline constexpr const char* revDisplayImage = "image_RevDisplay";
inline constexpr const char* linerev1Drawing = "drawing_linerev1";
inline constexpr const char* linerev2Drawing = "drawing_linerev2";
inline constexpr const char* linerev3Drawing = "drawing_linerev3";
inline constexpr const char* linerev3cDrawing = "drawing_linerev3c";
inline constexpr const char* linerev4Drawing = "drawing_linerev4";
inline constexpr const char* roomSizeXSlider = "slider_roomSizeX";
inline constexpr const char* roomSizeYSlider = "slider_roomSizeY";
inline constexpr const char* roomSizeZSlider = "slider_roomSizeZ";
// A stem is a plain C string, and two of those cannot be joined with `+`. Make a juce::String of
// it before adding the rest.
inline constexpr const char* complexityButtonStem = "button_complexity";
inline constexpr const char* modulationFreqSlider = "slider_modulationFreq";
inline constexpr const char* modulationAmpSlider = "slider_modulationAmp";
inline constexpr const char* modulationOnButton = "button_modulationOn";
// Ends in a lower-case "all", while "button_spcFreqAll" has a capital A.
inline constexpr const char* freqallSlider = "slider_freqall";
inline constexpr const char* lateReverberationButton = "button_lateReverberation";
inline constexpr const char* mfreqSliderStem = "slider_mfreq";
inline constexpr const char* predelaySlider = "slider_predelay";
inline constexpr const char* wetVolSlider = "slider_wetVol";
// The Sources page has its own "slider_sourcedrywet"; the two ids are separate.
inline constexpr const char* drywetSlider = "slider_drywet";
inline constexpr const char* dryButton = "button_dry";
inline constexpr const char* wetButton = "button_wet";
inline constexpr const char* eqFrontSlider = "slider_eqFront";
inline constexpr const char* eqBackSlider = "slider_eqBack";
inline constexpr const char* eqLeftFrontSlider = "slider_eqLeftFront";
inline constexpr const char* eqRightFrontSlider = "slider_eqRightFront";
inline constexpr const char* eqLeftBackSlider = "slider_eqLeftBack";
inline constexpr const char* eqRightBackSlider = "slider_eqRightBack";
inline constexpr const char* eqTopSlider = "slider_eqTop";
inline constexpr const char* eqBottomSlider = "slider_eqBottom";
inline constexpr const char* eqAllSlider = "slider_eqAll";
inline constexpr const char* eqLabelStem = "label_eq";
// Adding "Front" gives "slider_eqFront", the text of eqFrontSlider. The same holds for the other
// full eq slider ids above, so a new stem means changing them as well.
inline constexpr const char* eqSliderStem = "slider_eq";
inline constexpr const char* eqImageStem = "image_eq";
inline constexpr const char* reverbReverbEqButton = "button_reverb_reverb_eq";
inline constexpr const char* specFadersGroup = "group_specFaders";
// The next id begins with this text too, so a prefix test would also catch the All button.
inline constexpr const char* spcFreqButtonStem = "button_spcFreq";
inline constexpr const char* spcFreqAllButton = "button_spcFreqAll";
inline constexpr const char* spcOverwriteButton = "button_spcOverwrite";
inline constexpr const char* spcResetButton = "button_spcReset";
inline constexpr const char* revExpertGroup = "group_revExpert";
inline constexpr const char* reverbCharacterExpertButton = "button_reverb_character_expert";
inline constexpr const char* sliderDensityDrawing = "drawing_slider_density";
inline constexpr const char* densitySlider = "slider_density";
inline constexpr const char* matSeedButton = "button_matSeed";
inline constexpr const char* roomModesButton = "button_roomModes";
inline constexpr const char* diffuseEarliesButton = "button_diffuseEarlies";
inline constexpr const char* sourceRenderingGroup = "group_sourceRendering";
inline constexpr const char* reverbRenderingButton = "button_reverb_rendering";
inline constexpr const char* directdelayButton = "button_directdelay";
inline constexpr const char* freqLabelStem = "label_freq";
// Has "rt" before "freq", unlike the label and slider stems around it; the tail after the prefix
// is not shared by all three.
inline constexpr const char* rtfreqImageStem = "image_rtfreq";
// Also the beginning of "slider_freqall", but not of "slider_mfreq", where the m comes first.
inline constexpr const char* freqSliderStem = "slider_freq";
} // namespace ReverbPageIds
