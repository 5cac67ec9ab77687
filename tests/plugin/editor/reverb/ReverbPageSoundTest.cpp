// The reverb page drives the sound: a control moved on the page changes the
// tail the processor renders. And the page as a user sees it.
#include "plugin/editor/frame/ReverbPageIds.h"
#include "tests/plugin/editor/reverb/ReverbPageFixture.h"
#include "tests/support/OctaveBands.h"

#include <cmath>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;

// An impulse into the first input after the engine has settled; the first
// output's samples.
std::vector<float> renderImpulse(PluginProcessor& p, double seconds)
{
    // As an offline bounce: the engine applies every setting before the next block.
    p.setNonRealtime(true);
    const int blocks = static_cast<int>(seconds * sampleRate / 512.0);
    juce::AudioBuffer<float> buffer(std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 8; ++b)
    {
        buffer.clear();
        p.processBlock(buffer, midi);
    }
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        if (b == 0)
            buffer.setSample(0, 0, 1.0f);
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
    }
    return out;
}

// The time the 1 kHz octave takes to fall by 60 dB, from the slope of its
// level between 5 and 30 dB under the peak (least squares over 20 ms frames).
double reverbTimeAt1kHz(const std::vector<float>& x)
{
    constexpr int frame = 960;
    std::vector<double> levels;
    for (size_t at = 0; at + frame <= x.size(); at += frame)
        levels.push_back(10.0 * std::log10(OctaveBands::powerBetween(x.data() + at, frame, sampleRate, 707.0, 1414.0)
                                           + 1e-30));
    const auto peak = std::max_element(levels.begin(), levels.end());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (auto it = peak; it != levels.end(); ++it)
    {
        const double below = *peak - *it;
        if (below < 5.0)
            continue;
        if (below > 30.0)
            break;
        const double t = static_cast<double>(it - levels.begin()) * frame / sampleRate;
        sx += t;
        sy += *it;
        sxx += t * t;
        sxy += t * *it;
        ++n;
    }
    if (n < 3)
        return 0.0;
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}
} // namespace

// The average reverb time knob moved from 1 s to 2.5 s: the 1 kHz band of
// the rendered tail rings two and a half times as long.
TEST_F(ReverbPageOnDisplay, TheAverageTimeKnobLengthensTheRenderedTail)
{
    // The wet signal alone, all bands equal.
    click(button(ReverbPageIds::dryButton));
    ASSERT_EQ(reverb().getParameterValue(7), 0.0f);
    auto& knob = slider(ReverbPageIds::freqallSlider);
    for (int b = 0; b < 9; ++b)
        reverb().setReverbTimeValue(b, 1.0f);
    settle();
    ASSERT_NEAR(knob.getValue(), 1.0f, 1e-3f);
    const double shorter = reverbTimeAt1kHz(renderImpulse(processor, 2.0));

    knob.setValue(2.5f, false, true);
    ASSERT_NEAR(reverb().getReverbTimeValue(4), 2.5f, 0.01f);
    const double longer = reverbTimeAt1kHz(renderImpulse(processor, 4.0));
    EXPECT_NEAR(shorter, 1.0, 0.2);
    EXPECT_NEAR(longer, 2.5, 0.4);
    EXPECT_NEAR(longer / shorter, 2.5, 0.4) << shorter << " s, then " << longer << " s";
    std::cout << "1 kHz reverb time: " << shorter << " s at 1 s, " << longer << " s at 2.5 s\n";
}

// The 1 kHz tail-EQ fader at the bottom takes the 1 kHz octave down against its neighbours.
TEST_F(ReverbPageOnDisplay, TheTailEqFaderCutsItsBandInTheRenderedTail)
{
    click(button(ReverbPageIds::dryButton));
    const auto balance = [&] {
        const auto tail = renderImpulse(processor, 1.0);
        const double at1k = OctaveBands::powerBetween(tail.data(), static_cast<int>(tail.size()), sampleRate, 707.0, 1414.0);
        const double at4k = OctaveBands::powerBetween(tail.data(), static_cast<int>(tail.size()), sampleRate, 2828.0, 5657.0);
        return 10.0 * std::log10(at1k / at4k);
    };
    const double before = balance();
    slider("slider_mfreq5").setValue(-25.0f, false, true);
    EXPECT_NEAR(reverb().getSpatialEQValue(8, 4), -25.0f, 1e-4f);
    const double after = balance();
    EXPECT_LT(after, before - 8.0);
    std::cout << "1 kHz against 4 kHz: " << before << " dB, then " << after << " dB\n";
}

// The page at the default and the largest size, with the directional
// equaliser in the lower panel.
TEST_F(ReverbPageOnDisplay, ThePageDrawsAtTheDefaultAndTheLargestSize)
{
    // The tour a first editor opens with would lie over the page.
    ours->getHelpOverlays().close();
    click(button(ReverbPageIds::reverbReverbEqButton));
    reverb().setSpatialEQValue(0, 0, -6.0f);
    reverb().setSpatialEQValue(6, 0, -18.0f);
    for (const bool large : { false, true })
    {
        SCOPED_TRACE(large ? "largest" : "default");
        if (large)
            editor->setSize(MainGUIDescription::maximumWidth, MainGUIDescription::maximumHeight);
        settle();
        const auto inEditor = [&](const char* id) { return ours->findElement(id)->getBoundsInEditor(); };
        // The page's two panels, brought onto the screen when the editor is larger than it.
        const auto page =
            inEditor(ReverbPageIds::reverbMainGroup).getUnion(inEditor(ReverbPageIds::reverbDisplayGroup)).expanded(12);
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        if (! screen.contains(editor->getScreenBounds()))
            window->setTopLeftPosition(-inWindow(page).getX(), -inWindow(page).getY());
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
        EXPECT_EQ(view->glErrors.load(), 0);
        const auto shown = editor->getScreenBounds().getIntersection(screen);
        const auto shot = TestHost::captureScreenArea(shown);
        ASSERT_TRUE(shot.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, large ? "reverb-page-largest.png" : "reverb-page-default.png"));
        const auto at = [&](juce::Point<int> inEditorPoint) {
            const auto p = view->localPointToGlobal(inEditorPoint) - shown.getPosition();
            return shot.getPixelAt(p.x, p.y);
        };

        // The upper panel's ground is painted, and the first fader's cap and
        // the front knob's lit arc stand out from it.
        const auto main = inEditor(ReverbPageIds::reverbMainGroup);
        const auto ground = at({ main.getX() + 200, main.getY() + 150 });
        EXPECT_GT(ground.getBrightness(), 0.02f);
        const auto fader = inEditor("slider_mfreq1");
        bool capSeen = false;
        for (int y = fader.getY(); y < fader.getBottom(); ++y)
            capSeen = capSeen || at({ fader.getCentreX(), y }).getFloatBlue() > 0.7f;
        EXPECT_TRUE(capSeen);
        // The ring's leftmost point, at 270 degrees from up around its centre (39, 37).
        const auto arc = inEditor(ReverbPageIds::eqFrontSlider);
        const auto lit = at({ arc.getX() + 39 - 35, arc.getY() + 37 });
        EXPECT_GT(lit.getFloatBlue(), 0.6f) << lit.toDisplayString(true) << " " << arc.toString();
    }
}
