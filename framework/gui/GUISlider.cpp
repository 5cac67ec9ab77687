/*
 * Keeps a slider's value as a proportion per index and connects it to a parameter or a polled
 * source, a text field and up to three layers of OpenGL images. Changes from typing, polling and
 * the parameter all pass through setValue, which snaps, stores, redraws and reports them. The
 * initialise method must run before openGLReady, because the image strips it prepares decide which
 * instances are added. After that updateInstances handles placement and updateThumbInstances
 * handles the current value. The text field is a separate element, so visibility, alpha, layout
 * and removal are passed on to it by hand.
 */
#include "framework/gui/GUISlider.h"

#include "framework/core/AudioParameter.h"
#include "framework/core/UndoRedo.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLMultiImage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace KZ
{
namespace
{
constexpr int hintDelayMs = 2000;
constexpr int valueTextLength = 10;

// Adds one unit in the last place of a string of decimal digits.
std::string incremented(std::string digits)
{
    // Carries from the right: "199" becomes "200", while "999" runs out of digits and becomes
    // "1000", one character longer. The caller has to allow for that extra digit.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
    {
        if (*it != '9')
        {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return "1" + digits;
}
} // namespace

// ImageStrip -------------------------------------------------------------------

float GUISlider::ImageStrip::turnFraction(float p) const noexcept
{
    // The angle for p as a share of a full turn. With a start of pi / 2 and an end of 3 * pi / 2,
    // p = 0.5 gives pi and so 0.5, while p = 0 gives 0.25. NaN becomes 0 before the clamp, because
    // converting it to a frame number would be undefined.
    const float t = (rotaryStart + (rotaryEnd - rotaryStart) * p) / juce::MathConstants<float>::twoPi;
    return std::isnan(t) ? 0.0f : juce::jlimit(0.0f, 1.0f, t);
}

int GUISlider::ImageStrip::frameFor(float p) const noexcept
{
    // With 101 frames and a fraction of 0.25, k is 25, or 75 for a reversed strip. The cast
    // truncates, so the last frame appears only at a fraction of 1.
    const int total = std::max(1, frameCount * repeat);
    const int k = static_cast<int>(static_cast<float>(total - 1) * turnFraction(p));
    // A strip stored last frame first shows the same picture for the same value.
    return stacking == 2 ? total - 1 - k : k;
}

float GUISlider::ImageStrip::rotationFor(float p) const noexcept
{
    // The rotation runs against the fraction: 0.25 gives 270 degrees.
    return rotates() ? (1.0f - turnFraction(p)) * 360.0f : 0.0f;
}

juce::Point<int> GUISlider::ImageStrip::frameSize() const noexcept
{
    // Counts of zero are raised to one so that neither division fails. Six frames in 3 rows over
    // an area of 100 by 90 give 2 columns and a frame of 50 by 30.
    const int r = std::max(1, rows);
    const int columns = std::max(1, frameCount / r);
    const int w = static_cast<int>(area.getWidth()) / columns;
    const int h = static_cast<int>(area.getHeight()) / r;
    return { std::max(0, w), std::max(0, h) };
}

juce::Point<int> GUISlider::ImageStrip::frameOffset(int k) const noexcept
{
    const int count = std::max(1, frameCount);
    const int r = std::max(1, rows);
    // Wraps k into the strip in both directions: with 6 frames, 7 becomes 1 and -1 becomes 5. A
    // repeated strip relies on this, since its states outnumber its pictures.
    const int index = ((k % count) + count) % count;
    const auto size = frameSize();
    // Frames run down a column before the next one starts. In the 6-frame, 3-row strip, frame 4
    // lies in column 1, row 1, at (50, 30).
    return { (index / r) * size.x, (index % r) * size.y };
}

// Fits the largest frame of the right shape into the bounds and uses the space left over as the
// thumb's travel, rightwards and upwards as p grows. A square frame in bounds of 20 by 100 becomes
// 20 by 20, with y = 80 at p = 0 and y = 0 at p = 1. When the shapes match there is no space left
// and the frame stays put.
juce::Rectangle<float> GUISlider::ImageStrip::placeIn(juce::Rectangle<float> bounds, float p) const noexcept
{
    const float r = static_cast<float>(std::max(1, rows));
    const float columns = std::ceil(static_cast<float>(std::max(1, frameCount)) / r);
    float aspect = (area.getWidth() / columns) / (area.getHeight() / r);
    // An empty area yields NaN, infinity or zero here. A square shape keeps the divisions below
    // valid.
    if (! std::isfinite(aspect) || aspect <= 0.0f)
        aspect = 1.0f;
    const float w = std::min(bounds.getWidth(), bounds.getHeight() * aspect);
    const float h = std::min(bounds.getHeight(), bounds.getWidth() / aspect);
    return { bounds.getX() + (bounds.getWidth() - w) * p, bounds.getY() + (bounds.getHeight() - h) * (1.0f - p), w, h };
}

// Construction -----------------------------------------------------------------

GUISlider::GUISlider(const SliderDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)),
      setupFunction(d.setup),
      textResourceName(d.labelAtlas),
      textResourceArea(d.labelRegion),
      textResourceStacked(d.labelFrameStrip)
{
    TextFieldDescription field;
    field.id = d.id + "__textField";
    field.references = d.references;
    const auto rule = d.layout;
    // The rule is copied into the lambda because the field calls it after the description may have
    // gone. Index 1 asks the slider's own layout rule for the field's rectangle, and index 0 is
    // the slider itself.
    field.layout = [rule](int, const std::vector<const AlignerReference*>& refs) {
        return rule ? rule(1, refs) : juce::Rectangle<int>();
    };
    field.parent = d.parent;
    field.depth = d.depth;
    if (textResourceName.isNotEmpty())
        field.textures = { { textResourceName, textResourceArea, textResourceStacked } };
    field.maxLength = valueTextLength;
    // Typed text is taken over when focus is lost, in commitTypedText, so this callback does
    // nothing.
    field.onTextCommitted = [](const juce::String&) {};
    textField = editor->createElement<GUITextField>(field);
    if (textField != nullptr)
    {
        textFieldAlive = &textField->textEditor;
        if (const auto* gui = editor->getGUIDescription())
            if (auto* lf = dynamic_cast<LookAndFeelCommons*>(gui->lookAndFeel.get()))
                textField->textEditor.setFont(lf->editorFontCopy2);
    }
}

GUISlider::~GUISlider()
{
    // The hint holds pointers to this element's description and references, so it goes before
    // them.
    hint.reset();
    if (sliderComponent != nullptr)
        sliderComponent->removeComponentListener(this);
    // The field outlives a slider that a page removes: it must not call back
    // into it, and it goes too once the removal is over.
    if (textFieldAlive != nullptr)
    {
        textField->onFocusGained = nullptr;
        textField->onFocusLost = nullptr;
        if (isBeingRemoved() && ! editor->isClosed())
        {
            // The call runs later from the message loop, when the field or the editor may already
            // be gone. The raw pointers are used only after both safe pointers have been checked.
            juce::Component::SafePointer<juce::Component> alive = textFieldAlive;
            juce::Component::SafePointer<juce::Component> editorAlive = editor;
            auto* field = textField;
            auto* owner = editor;
            juce::MessageManager::callAsync([alive, editorAlive, field, owner] {
                if (alive != nullptr && editorAlive != nullptr && ! owner->isClosed())
                    owner->removeElement(*field);
            });
        }
    }
    disconnectAll();
    if (editor->getMainView() != nullptr)
        for (size_t g = 0; g < glElements.size(); ++g)
            if (glElements[g] != nullptr && instanceIds[g] >= 0)
                glElements[g]->removeInstance(instanceIds[g], true);
    // Destroyed by hand while the image lists it was given pointers to still exist.
    sliderComponent.reset();
}

// Creates the component once, gives each strip a default of a single frame, connects the text
// field and then runs the setup function. That order lets the setup function change the strips,
// and the first value is fetched only after it, through whatever conversions and source it
// installed.
void GUISlider::initialise()
{
    drawnByOpenGL = drawnByOpenGL && ! description->textures.empty();
    if (sliderComponent == nullptr)
    {
        sliderComponent = std::make_unique<GSlider>(*this, &images, &halfSizeImages);
        sliderComponent->addComponentListener(this);
        sliderComponent->setName(description->id);
        components.push_back(sliderComponent.get());
    }
    // Covers both lists, so each image and each texture has a strip.
    sliderComponent->imageStrips.resize(std::max(images.size(), description->textures.size()));
    for (int i = 0; i < static_cast<int>(sliderComponent->imageStrips.size()); ++i)
        setInstanceFrame(i, 1, 1, nullptr, 0);

    if (textField != nullptr)
    {
        textField->bindElementResources();
        textField->attachToParent();
        textField->textEditor.setSelectAllWhenFocused(true);
        textField->textEditor.setJustification(juce::Justification::centredRight);
        textField->onFocusGained = [this](juce::TextEditor&) { textFocusGained(); };
        textField->onFocusLost = [this](juce::TextEditor&) { commitTypedText(); };
    }
    if (setupFunction)
        setupFunction(*this);

    lastPolled.resize(proportions.size());
    if (parameter == nullptr)
        for (size_t i = 0; i < proportions.size(); ++i)
            lastPolled[i] = valueSource(static_cast<int>(i)) + 1.0f;
    refreshFromSource();
}

// Value model ------------------------------------------------------------------

void GUISlider::setValue(float value, bool notifyHost, bool emitUserChange, int index)
{
    // An index outside the list is ignored without a report.
    if (index < 0 || index >= static_cast<int>(proportions.size()))
        return;
    const auto i = static_cast<size_t>(index);
    proportions[i] = valueToProportion(index, value);
    // Here numberOfSteps counts intervals, so n steps give n + 1 positions. With n = 4, a
    // proportion of 0.3 gives 5 * 0.3 = 1.5, so q = 1 and the result is 0.25. A proportion of 1
    // gives q = 5, which is limited to 4. The value is then recomputed, so listeners receive the
    // snapped one.
    if (numberOfSteps != 0)
    {
        const int n = numberOfSteps;
        const int q = static_cast<int>(static_cast<float>(n + 1) * proportions[i]);
        proportions[i] = static_cast<float>(std::min(q, n)) / static_cast<float>(n);
        value = proportionToValue(index, proportions[i]);
    }
    // A parameter is tied to index 0, so it receives that proportion whichever index was set.
    if (parameter != nullptr)
        parameter->setValueNotifying(proportions[0], notifyHost, emitUserChange, false);
    if (! drawnByOpenGL)
    {
        if (sliderComponent != nullptr)
            sliderComponent->repaint();
    }
    else
        updateThumbInstances(proportions[0]);
    if (textField != nullptr)
        textField->setText(getValueText());
    // Sent only for changes made by the user, whereas valueChanged below also reports polled and
    // programmatic ones.
    if (emitUserChange)
        userValueChanged(sliderComponent != nullptr ? sliderComponent->hitIndex : -1, value);
    valueChanged(index, value);
}

void GUISlider::setValueFromProportion(float proportion, bool notifyHost, bool emitUserChange, int index)
{
    setValue(proportionToValue(index, proportion), notifyHost, emitUserChange, index);
}

float GUISlider::getValue() const
{
    return proportionToValue(0, proportions[0]);
}

float GUISlider::getProportion(int index) const
{
    return index >= 0 && index < static_cast<int>(proportions.size()) ? proportions[static_cast<size_t>(index)] : 0.0f;
}

void GUISlider::setValueToProportionFunction(std::function<float(int, float)> f)
{
    valueToProportion = std::move(f);
}

void GUISlider::setProportionToValueFunction(std::function<float(int, float)> f)
{
    proportionToValue = std::move(f);
}

void GUISlider::setValueSource(std::function<float(int)> f)
{
    valueSource = std::move(f);
}

// Binds index 0 to a parameter and takes over its conversions. An index that is out of range or
// not an AudioParameter detaches the slider and makes value and proportion identical. The lambdas
// keep the bare pointer, so the parameter must live as long as they are in use.
void GUISlider::attachToParameter(int parameterIndex)
{
    const auto& list = editor->getProcessorCommons().getParameters();
    auto* found = parameterIndex >= 0 && parameterIndex < list.size() ? dynamic_cast<AudioParameter*>(list[parameterIndex])
                                                                      : nullptr;
    if (found == nullptr)
    {
        parameter = nullptr;
        valueToProportion = [](int, float v) { return v; };
        proportionToValue = [](int, float p) { return p; };
        return;
    }
    parameter = found;
    valueToProportion = [found](int, float v) { return found->convertToNormalised(v); };
    proportionToValue = [found](int, float p) { return found->convertFromNormalised(p); };
    const int steps = found->getNumSteps();
    // The parameter counts positions and the slider counts intervals: 5 steps become 4. The
    // largest int stands for a continuous parameter and becomes 0, which turns snapping off.
    setNumberOfSteps(steps == std::numeric_limits<int>::max() ? 0 : steps - 1);
    setValueFromProportion(found->getValue(), false, false, 0);
}

// Pulls the current values in without notifying the host or reporting a user change. With a
// parameter attached, only index 0 is refreshed.
void GUISlider::refreshFromSource()
{
    if (parameter != nullptr)
    {
        setValueFromProportion(parameter->getValue(), false, false, 0);
        return;
    }
    lastPolled.resize(proportions.size());
    for (size_t i = 0; i < proportions.size(); ++i)
    {
        const float v = valueSource(static_cast<int>(i));
        setValue(v, false, false, static_cast<int>(i));
        lastPolled[i] = v;
    }
}

// Picks up changes made elsewhere by polling once per frame, and calls setValue only when
// something differs, so an idle slider does not redraw.
void GUISlider::frameTick()
{
    if (parameter != nullptr)
    {
        const float v = parameter->getValue();
        if (v != proportions[0])
            setValueFromProportion(v, false, false, 0);
        return;
    }
    lastPolled.resize(proportions.size());
    for (size_t i = 0; i < proportions.size(); ++i)
    {
        const float v = valueSource(static_cast<int>(i));
        // Compared with the last raw source value and not with the stored proportion, which may
        // have been snapped or converted and would then differ on each frame.
        if (v != lastPolled[i])
        {
            setValue(v, false, false, static_cast<int>(i));
            lastPolled[i] = v;
        }
    }
}

void GUISlider::recordParameterUndo()
{
    if (parameter == nullptr)
        return;
    // Records the change from gestureStartProportion to the parameter's present value, so the
    // start must have been saved before the change and the new value set before this call.
    UndoRedo::performParameterChange(editor->getProcessorCommons().undoManager, parameter, parameter->getValue(),
                                     gestureStartProportion);
}

int GUISlider::getControlParameterIndex(juce::Component*)
{
    return parameter != nullptr ? parameter->getIndex() : -1;
}

// Value text -------------------------------------------------------------------

juce::String GUISlider::formatValueText(float value, int decimals)
{
    char buffer[64];
    // The format gives at most six significant digits and may use an exponent. Infinity and NaN
    // come out as words and are returned as they are.
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    std::string text(buffer);
    if (! std::isfinite(value))
        return juce::String(text);

    // Truncating the six-digit text itself, not the binary number, keeps the
    // digits the text shows (0.29 stays 0.29 where floor(x * 100) / 100 gives 0.28).
    const bool negative = ! text.empty() && text.front() == '-';
    if (negative)
        text.erase(0, 1);
    int exponent = 0;
    if (const auto e = text.find_first_of("eE"); e != std::string::npos)
    {
        // Moves the exponent out of the text. "1.5e-05" leaves "1.5" and -5, so the digits are
        // "15" and the point lands at 1 - 5 = -4. Four zeros are then put in front, giving
        // "000015" with the point at 0.
        exponent = std::atoi(text.c_str() + e + 1);
        text.resize(e);
    }
    const auto dot = text.find('.');
    const std::string integral = dot == std::string::npos ? text : text.substr(0, dot);
    std::string digits = integral + (dot == std::string::npos ? std::string() : text.substr(dot + 1));
    int point = static_cast<int>(integral.size()) + exponent;
    if (point < 0)
    {
        digits.insert(0, static_cast<size_t>(-point), '0');
        point = 0;
    }
    // A large exponent puts the point past the digits: "1.2e+07" has digits "12" and point 8, so
    // it is filled up to "12000000".
    if (point > static_cast<int>(digits.size()))
        digits.append(static_cast<size_t>(point) - digits.size(), '0');

    const int d = std::max(0, decimals);
    // Keeps the integral digits and at most d decimals. The rest is only checked for a digit other
    // than zero, which decides the rounding of negative numbers.
    const auto kept = static_cast<size_t>(std::min(static_cast<int>(digits.size()), point + d));
    std::string number = digits.substr(0, kept);
    const bool droppedNonZero = digits.find_first_not_of('0', kept) != std::string::npos;
    int integralLength = point;
    if (number.empty())
    {
        number = "0";
        integralLength = 1;
    }
    // Toward minus infinity: a negative number with dropped digits grows by one unit.
    if (negative && droppedNonZero)
    {
        const auto before = number.size();
        number = incremented(number);
        // A carry can lengthen the number, and the extra digit belongs before the point. With one
        // decimal, -9.99 keeps "99", which becomes "100", so the integral length goes from 1 to 2
        // and the result is -10.
        integralLength += static_cast<int>(number.size() - before);
    }
    std::string whole = number.substr(0, static_cast<size_t>(std::max(0, integralLength)));
    std::string fraction = number.substr(static_cast<size_t>(std::max(0, integralLength)));
    // For a string of zeros the search returns npos, and the minimum then erases all of it. The
    // test below puts a single zero back.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty())
        whole = "0";
    while (! fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Prevents "-0" when the number is zero.
    const bool zero = whole == "0" && fraction.empty();
    std::string result = (negative && ! zero ? "-" : "") + whole;
    if (! fraction.empty())
        result += "." + fraction;
    return juce::String(result);
}

// Fills up with zeros to the wanted number of decimals: with 2, "1.5" becomes "1.50" and "3"
// becomes "3.00". Text with other characters, such as infinity, is left unchanged.
juce::String GUISlider::padDecimals(const juce::String& text, int decimals)
{
    if (decimals <= 0 || ! text.containsOnly("-0123456789."))
        return text;
    const int dot = text.indexOfChar('.');
    const int present = dot < 0 ? 0 : text.length() - dot - 1;
    return text + (dot < 0 ? "." : "") + juce::String::repeatedString("0", std::max(0, decimals - present));
}

juce::String GUISlider::shownNumber() const
{
    const auto text = formatValueText(getValue(), decimals);
    return fixedDecimals ? padDecimals(text, decimals) : text;
}

bool GUISlider::isValidNumberText(const juce::String& text)
{
    if (text.isEmpty())
        return false;
    const auto t = text.replace(",", ".");
    // A minus sign may stand only at the front, where its last index is 0, or be absent, which
    // gives -1. Equal first and last indexes mean at most one decimal point. Exponents are
    // refused, and a comma counts as a point.
    return t.containsOnly("-0123456789.") && t.lastIndexOfChar('-') <= 0
           && t.indexOfChar('.') == t.lastIndexOfChar('.');
}

juce::String GUISlider::getValueText() const
{
    auto text = shownNumber();
    if (unit.isNotEmpty())
        text << " " << unit;
    return text;
}

// Writes the text to the editor without a change message, then to the field, so that both show the
// same after an edit or a refusal.
void GUISlider::showValueText()
{
    if (textField == nullptr)
        return;
    textField->textEditor.setText(getValueText(), false);
    textField->setText(getValueText());
}

// Leaves only the bare number for typing and selects it, so the first key replaces it. The commit
// strips unit and spaces again, since the user may type them.
void GUISlider::textFocusGained()
{
    if (textField == nullptr)
        return;
    typing = true;
    auto& te = textField->textEditor;
    auto bare = te.getText();
    if (unit.isNotEmpty())
        bare = bare.replace(unit, "");
    te.setText(bare.removeCharacters(" "), false);
    te.selectAll();
}

// Turns the typed text into a value when focus leaves the field. Text that is unchanged, malformed
// or out of range is dropped and the current value shown again, so a typed number is not clamped
// to the nearest limit.
void GUISlider::commitTypedText()
{
    if (textField == nullptr)
        return;
    typing = false;
    auto t = textField->textEditor.getText();
    if (unit.isNotEmpty())
        t = t.replace(unit, "");
    t = t.removeCharacters(" ").replace(",", ".");
    // The shown digits given back unchanged (escape, or a visit without typing)
    // would round the value to them: nothing is edited.
    const auto shown = shownNumber();
    if (t == shown || ! isValidNumberText(t))
    {
        showValueText();
        return;
    }
    const float v = t.getFloatValue();
    float lo = 0.0f, hi = 0.0f;
    if (parameter != nullptr)
        parameter->getRange(lo, hi);
    else
    {
        lo = proportionToValue(0, 0.0f);
        hi = proportionToValue(0, 1.0f);
    }
    // The limits are put in order first, because a conversion may run downwards and make lo the
    // larger one.
    if (v < std::min(lo, hi) || v > std::max(lo, hi))
    {
        showValueText();
        return;
    }
    // A gesture already in progress belongs to someone else, so only one opened here is closed
    // here.
    const bool opened = parameter != nullptr && ! parameter->isInGesture();
    if (opened)
        parameter->beginGesture();
    // Saved before setValue overwrites it, as the undo record needs the old proportion.
    gestureStartProportion = proportions[0];
    setValue(v, true, true, 0);
    recordParameterUndo();
    if (opened)
        parameter->endGesture();
    showValueText();
}

// Enabled state, visibility, layout --------------------------------------------

void GUISlider::setEnabledState(bool enabled, bool showValueTextToo, float disabledAlpha)
{
    // A repeated call with the same state returns here, so a different disabledAlpha has no effect
    // until the state changes.
    if (enabledState == (enabled ? 1 : 0))
        return;
    enabledState = enabled ? 1 : 0;
    if (sliderComponent != nullptr)
    {
        sliderComponent->enabled = enabled;
        sliderComponent->repaint();
    }
    if (textField != nullptr)
    {
        // The field gets full alpha at this point because setAlpha below dims it together with the
        // slider.
        textField->setEnabled(enabled, showValueTextToo, 1.0f);
        if (showValueTextToo)
            showValueText();
    }
    setAlpha(enabled ? 1.0f : disabledAlpha);
    if (drawnByOpenGL && sliderComponent != nullptr)
        fadeGroups(shownInEditor());
    refreshFromSource();
}

bool GUISlider::isEnabledState() const
{
    return sliderComponent != nullptr && sliderComponent->enabled;
}

// The component and the text field receive the rounded alpha, the instances the exact one. An
// alpha of 0.5 becomes 128 / 255, about 0.502.
void GUISlider::setAlpha(float alpha)
{
    // The toolkit keeps component alpha in 8 bits.
    const float a = static_cast<float>(juce::jlimit(0, 255, juce::roundToInt(alpha * 255.0f))) / 255.0f;
    if (sliderComponent != nullptr)
        sliderComponent->setAlpha(a);
    if (textField != nullptr)
        textField->setAlpha(a);
    for (size_t g = 0; g < glElements.size(); ++g)
        if (glElements[g] != nullptr && instanceIds[g] >= 0)
            glElements[g]->setInstanceAlpha(alpha, instanceIds[g]);
}

void GUISlider::fadeGroups(bool shown)
{
    if (! drawnByOpenGL || description->textures.empty())
        return;
    const bool enabled = isEnabledState();
    // Group 0 shows in both states, group 1 only when enabled and group 2 only when disabled, so a
    // change of the enabled state has to be followed by this call.
    const std::array<bool, 3> in { shown, shown && enabled, shown && ! enabled };
    for (size_t g = 0; g < glElements.size(); ++g)
        if (glElements[g] != nullptr && instanceIds[g] >= 0 && glElements[g]->getDescriptor().useVisibility)
            glElements[g]->fadeInstance(in[g], instanceIds[g], 0.0f);
}

void GUISlider::applyClipWindows()
{
    const auto clip = getInstanceClipRect().toDouble();
    for (size_t g = 0; g < glElements.size(); ++g)
        if (glElements[g] != nullptr && instanceIds[g] >= 0 && glElements[g]->getDescriptor().useClipWindow)
            glElements[g]->setInstanceClipWindow(clip, instanceIds[g]);
}

void GUISlider::componentVisibilityChanged(juce::Component& component)
{
    // Other components may report here as well; only the slider's own visibility drives the
    // images.
    if (&component == sliderComponent.get())
    {
        fadeGroups(component.isVisible());
        refreshFromSource();
    }
}

void GUISlider::setVisible(bool visible, int fadeMs)
{
    GUIElement::setVisible(visible, fadeMs);
    if (textField != nullptr)
        textField->setVisible(visible, fadeMs);
}

// Applies to the first strip only, and does nothing before initialise has created the component.
void GUISlider::setRotaryParameters(float startAngle, float endAngle, bool stopAtEnd)
{
    if (sliderComponent == nullptr)
        return;
    sliderComponent->wrapAround = ! stopAtEnd;
    if (! sliderComponent->imageStrips.empty())
    {
        sliderComponent->imageStrips.front().rotaryStart = startAngle;
        sliderComponent->imageStrips.front().rotaryEnd = endAngle;
    }
}

void GUISlider::setInstanceFrame(int image, int frameCount, int rows, const void*, int stateGroup)
{
    if (sliderComponent == nullptr || image < 0 || image >= static_cast<int>(sliderComponent->imageStrips.size()))
        return;
    auto& strip = sliderComponent->imageStrips[static_cast<size_t>(image)];
    strip.frameCount = std::max(1, frameCount);
    strip.rows = std::max(1, rows);
    // Resets the repeat count, so a caller that wants a repeated strip has to set it after this
    // call.
    strip.repeat = 1;
    strip.stateGroup = juce::jlimit(0, 5, stateGroup);
    if (image < static_cast<int>(description->textures.size()))
    {
        const auto& texture = description->textures[static_cast<size_t>(image)];
        strip.stacking = texture.frameStrip;
        strip.area = texture.region.toFloat();
    }
}

void GUISlider::setHint(const juce::Rectangle<int>& area, const juce::String& textureName,
                        const std::vector<juce::String>& lines, const juce::String& alternativeParent)
{
    hint = std::make_unique<Hint>(editor, description.get(), &references, area, textureName, lines, alternativeParent,
                                  hintDelayMs);
}

juce::Rectangle<int> GUISlider::getBounds() const
{
    juce::Rectangle<int> bounds = sliderComponent != nullptr ? sliderComponent->getBounds() : juce::Rectangle<int>();
    if (textField != nullptr)
        bounds = bounds.getUnion(textField->getBounds());
    return bounds;
}

juce::Rectangle<int> GUISlider::layoutBounds() const
{
    return computeBounds(0);
}

void GUISlider::layout()
{
    // Component k takes rectangle k of the layout rule. Without a rule it keeps its present
    // bounds.
    for (size_t k = 0; k < components.size(); ++k)
        if (components[k] != nullptr)
            components[k]->setBounds(description->layout ? description->layout(static_cast<int>(k), references)
                                                         : components[k]->getBounds());
    if (drawnByOpenGL && sliderComponent != nullptr)
    {
        fadeGroups(shownInEditor());
        applyClipWindows();
        // Makes the next call place the instances even if the bounds are the same as before.
        needsInstanceUpdate = true;
        updateInstances(false);
    }
    if (textField != nullptr)
        textField->layout();
    laidOut = true;
}

// Drawing ----------------------------------------------------------------------

bool GUISlider::shownInEditor() const
{
    // Not the window's visibility: hosts build the editor before they show it.
    for (const juce::Component* c = sliderComponent.get(); c != nullptr && c != editor; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return sliderComponent != nullptr;
}

juce::Point<int> GUISlider::positionInEditor() const
{
    auto* c = sliderComponent.get();
    if (c == nullptr)
        return {};
    return { PluginEditorCommons::getXRelativeTo(editor, c), PluginEditorCommons::getYRelativeTo(editor, c) };
}

// Adds at most one instance per group, and only while none exists. The first loop settles which
// strip each group uses, and the second creates the instances, so a replaced strip never gets one.
void GUISlider::openGLReady(bool ready)
{
    auto* view = editor->getMainView();
    if (drawnByOpenGL && view != nullptr && sliderComponent != nullptr && instanceIds == std::array<int, 3> { -1, -1, -1 })
    {
        const auto& strips = sliderComponent->imageStrips;
        const int count = std::min(static_cast<int>(strips.size()), static_cast<int>(description->textures.size()));
        // A later strip of a group replaces an earlier one: only the last gets an instance.
        for (int i = 0; i < count; ++i)
        {
            auto* element = dynamic_cast<OpenGLMultiImage*>(view->findElement(description->textures[static_cast<size_t>(i)].name));
            if (element == nullptr)
            {
                editor->reportUnknownId("image element", description->textures[static_cast<size_t>(i)].name,
                                        description->id);
                continue;
            }
            const auto g = static_cast<size_t>(strips[static_cast<size_t>(i)].group());
            glElements[g] = element;
            groupStrips[g] = i;
        }
        for (size_t g = 0; g < groupStrips.size(); ++g)
        {
            if (groupStrips[g] < 0)
                continue;
            // A copy, because the offset function below keeps the strip after this loop has ended.
            const auto strip = strips[static_cast<size_t>(groupStrips[g])];
            const auto size = strip.frameSize();
            OpenGLMultiImageMeshDescriptor mesh;
            // The area covers the first frame only, and stateOffset shifts it to the others.
            // Adding the group number to the depth gives each layer its own level.
            mesh.area = { strip.area.getX(), strip.area.getY(), static_cast<float>(size.x), static_cast<float>(size.y) };
            mesh.stateOffset = [strip](int k) { return strip.frameOffset(k); };
            instanceIds[g] = glElements[g]->addInstance(strip.frameCount * strip.repeat,
                                                        description->depth + static_cast<int>(g),
                                                        juce::Colours::transparentBlack, mesh, true);
            glElements[g]->setInstanceState(0, instanceIds[g]);
        }
        fadeGroups(shownInEditor());
    }
    if (textField != nullptr && textField->isDrawnByOpenGL())
        textField->openGLReady(ready);
}

// Places all frames of each instance when the position, size or pending flag calls for it, then
// lets updateThumbInstances move the frame for the current value. Without instances only the
// inherited update runs.
void GUISlider::updateInstances(bool force)
{
    if (! drawnByOpenGL || instanceIds == std::array<int, 3> { -1, -1, -1 } || sliderComponent == nullptr)
    {
        GUIElement::updateInstances(force);
        return;
    }
    const auto r = layoutBounds();
    const auto at = positionInEditor();
    const juce::Rectangle<int> placed { at.x, at.y, r.getWidth(), r.getHeight() };
    if (placed != lastInstanceBounds || needsInstanceUpdate || force)
    {
        sliderComponent->setBounds(r);
        lastInstanceBounds = placed;
        const float scale = editor->getRenderScale();
        const bool scaleChanged = scale != renderScale;
        renderScale = scale;
        const auto& strips = sliderComponent->imageStrips;
        for (size_t g = 0; g < groupStrips.size(); ++g)
        {
            if (groupStrips[g] < 0 || glElements[g] == nullptr || instanceIds[g] < 0)
                continue;
            const auto& strip = strips[static_cast<size_t>(groupStrips[g])];
            const auto fitted = strip.placeIn(placed.toFloat(), 0.0f);
            const juce::Rectangle<double> rect(placed.getX(), placed.getY(), fitted.getWidth(), fitted.getHeight());
            const int frames = strip.frameCount * strip.repeat;
            for (int k = 0; k < frames; ++k)
                glElements[g]->setInstanceFrame(rect, 0.0f, instanceIds[g], k, needsInstanceUpdate, true, scaleChanged);
        }
        applyClipWindows();
        // Cleared before the thumb update, which reads the flag as an order to move the geometry
        // again.
        needsInstanceUpdate = false;
        updateThumbInstances(proportions[0]);
    }
    GUIElement::updateInstances(force);
}

// Moves and switches each group's image to proportion p. It picks the frame, works out its
// position and sends new geometry only when needed, then makes that frame the visible state.
void GUISlider::updateThumbInstances(float p)
{
    if (! drawnByOpenGL || description->textures.empty() || sliderComponent == nullptr)
        return;
    const auto r = layoutBounds();
    const auto at = positionInEditor();
    // At scale 2, an x of 10.7 becomes 21.4 pixels, is cut to 21 and gives 10.5. A scale below 1
    // counts as 1.
    const double s = std::max(1.0f, editor->getRenderScale());
    const auto& strips = sliderComponent->imageStrips;
    for (size_t g = 0; g < groupStrips.size(); ++g)
    {
        auto* element = glElements[g];
        if (groupStrips[g] < 0 || element == nullptr || instanceIds[g] < 0)
            continue;
        const auto& strip = strips[static_cast<size_t>(groupStrips[g])];
        const auto fitted = strip.placeIn(juce::Rectangle<int>(at.x, at.y, r.getWidth(), r.getHeight()).toFloat(), p);
        // Snapped to whole physical pixels.
        const double x = std::floor(static_cast<double>(fitted.getX()) * s) / s;
        const double y = std::floor(static_cast<double>(fitted.getY()) * s) / s;
        const int frame = strip.frameFor(p);
        // Without a translation the quad's corners move only with a new geometry.
        bool moved = needsInstanceUpdate;
        if (! element->getDescriptor().useTranslation)
        {
            // The frames are shared with rendering, so they are read under the render lock, which
            // is released before the setters below are called.
            const ScopedRenderLock lock(element->getHost().getRenderLock());
            if (const auto* instance = element->findInstance(instanceIds[g]); instance != nullptr && ! instance->frames.empty())
            {
                const auto& first = instance->frames.front();
                // The stored y counts up from the bottom of the surface, so the top edge is
                // converted before the comparison.
                const double top = element->getHost().getSurfaceHeight() - y;
                moved = moved || first.x != x || first.y != top;
            }
        }
        const juce::Rectangle<double> rect(x, y, fitted.getWidth(), fitted.getHeight());
        // The comparison above reads frame 0, so that frame has to receive the new position too.
        // Otherwise it would keep an old one and report a move on each call.
        if (moved && ! element->getDescriptor().useTranslation && frame != 0)
            element->setInstanceFrame(rect, 0.0f, instanceIds[g], 0, true, true, false);
        element->setInstanceFrame(rect, strip.rotationFor(p), instanceIds[g], frame, moved, true, false);
        element->setInstanceState(frame, instanceIds[g]);
    }
}
} // namespace KZ
