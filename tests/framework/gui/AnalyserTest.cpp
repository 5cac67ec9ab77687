// The frequency analyser: windowed FFT magnitudes on a normalised decibel
// scale with floor, gate, ceiling and fall, shown as display points of an
// OpenGL curve or painted by callbacks.
#include "framework/gui/GUIFrequencyAnalyser.h"
#include "framework/opengl/OpenGLElement.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/OpenEditor.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// The tests change these fields between frames to steer the analyser, which holds a pointer to
// this object. It must therefore outlive the editor that owns the analyser.
struct TestSource : KZ::FrequencyAnalyserSource
{
    int getConfigurationId() const override { return configuration; }
    float getMaxDecibels() const override { return maxDb; }
    float getMinDecibels() const override { return minDb; }
    float getGateDecibels() const override { return gateDb; }
    float getFallDivisorB() const override { return fallB; }
    float getFallDivisorA() const override { return fallA; }

    // connect copies this number into the analyser. Changing it afterwards makes the two differ,
    // and the analyser idles until they match again.
    int configuration = 7;
    // The range of -100 to 0 dB is the one normalised() assumes, so change both together. The gate
    // starts below the minimum and so cuts nothing. With both fall divisors at 2, a falling bin
    // loses a quarter of its remaining drop per frame.
    float maxDb = 0.0f, minDb = -100.0f, gateDb = -200.0f, fallA = 2.0f, fallB = 2.0f;
};

// The defaults put bins 51200 / 1024 = 50 Hz apart, so 1000 Hz is exactly bin 20 and 5000 Hz
// exactly bin 100. Whole periods fit the transform, and no energy leaks into other bins even
// without a window. The case table initialises the fields by position, so their order matters.
struct AnalyserSetup
{
    int fftSize = 1024;
    double sampleRate = 51200.0;
    bool hann = false;
    bool openGL = true;
};

// With count equal to the FFT size, one push fills a whole transform. An amplitude of 0.5 reads as
// 20 * log10(0.5) = -6.0206 dB, the level most checks below expect.
std::vector<float> sine(double frequency, double rate, float amplitude, int count)
{
    std::vector<float> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return s;
}

// One analyser over the whole editor width less 10, its curve a drawing with
// the data texture: columns lit up to the display point's height.
void describeAnalyser(KZ::GUIDescription& d, TestSource& source, const AnalyserSetup& setup, int* paints = nullptr)
{
    setSizes(d, 400, 300, setup.openGL);
    addDataCurveDrawing(d, "spectrum", "vec4(0.0, 0.0, 0.2, 1.0)");
    KZ::FrequencyAnalyserDescription a;
    a.id = "analyser_main";
    a.references = { "" };
    // The width follows the reference: an editor 400 wide gives 390, one 300 wide gives 290.
    // refs.front() relies on the single entry in references above.
    a.layout = [](int, const std::vector<const KZ::AlignerReference*>& refs) {
        return juce::Rectangle<int>(5, 50, refs.front()->getBounds().getWidth() - 10, 200);
    };
    a.curveResourceName = "spectrum";
    // The source is captured by reference, while the setup is copied, because this callback
    // outlives the call to describeAnalyser. The rate and configuration id stored here are what
    // the analyser later compares with the processor and the source.
    a.connect = [&source, setup, paints](KZ::GUIFrequencyAnalyser& analyser) {
        analyser.source = &source;
        analyser.configurationId = source.getConfigurationId();
        analyser.sampleRate = static_cast<float>(setup.sampleRate);
        analyser.prepare(setup.fftSize, 4 * setup.fftSize);
        if (setup.hann)
        {
            analyser.window.resize(static_cast<size_t>(setup.fftSize));
            // The division is by N, not N - 1, which gives the periodic form of the window: 0 at i
            // = 0 and 1 at i = N / 2.
            for (int i = 0; i < setup.fftSize; ++i)
                analyser.window[static_cast<size_t>(i)] = 0.5f - 0.5f * std::cos(2.0f * juce::MathConstants<float>::pi * i / setup.fftSize);
        }
        // Display point i shows bin i * N / 2 / count: linear in frequency up to Nyquist.
        analyser.mapToDisplay = [n = setup.fftSize](float*, float* spectrum, float* points, int count) {
            // The product is taken before the integer division, so the result rounds down: for N =
            // 1024 and 391 points, point 16 reads 16 * 512 / 391 = bin 20 and the last point, 390,
            // reads bin 510. With N = 1 the factor n / 2 is 0 and all points read bin 0.
            for (int i = 0; i < count; ++i)
                points[i] = spectrum[static_cast<size_t>(i) * static_cast<size_t>(n / 2) / static_cast<size_t>(count)];
        };
        if (paints != nullptr)
            analyser.paintSpectrum = [paints](juce::Graphics& g, float*, float* spectrum, int) {
                ++*paints;
                g.fillAll(juce::Colours::black);
                g.setColour(juce::Colours::lime);
                // The bar hangs from the top of the component. At a level of 0.94 it is 188 pixels
                // high, which is what the pixel checks of the component path rely on.
                g.fillRect(0.0f, 0.0f, 50.0f, 200.0f * spectrum[20]);
            };
    };
    d.frequencyAnalysers = { a };
}

// Members are destroyed in reverse order, so the editor goes before the processor that created it
// and before the source its analyser points to. Keep source and processor declared ahead of
// editor.
struct Open
{
    // A processorRate of 0 means the rate of the setup; another value makes the processor disagree
    // with the rate connect stores. The rate and the describe callback must be set before
    // createEditor, which builds the elements from them.
    Open(const AnalyserSetup& s, int* paints = nullptr, double processorRate = 0.0)
    {
        processor.realDrawings = true;
        processor.setRateAndBufferSizeDetails(processorRate > 0.0 ? processorRate : s.sampleRate, 512);
        processor.describe = [this, s, paints](KZ::GUIDescription& d) { describeAnalyser(d, source, s, paints); };
        editor.reset(static_cast<TestGuiEditor*>(processor.createEditor()));
        // The result is null if the element is missing or of another type, hence the null checks
        // at the start of several tests.
        analyser = dynamic_cast<KZ::GUIFrequencyAnalyser*>(editor->findElement("analyser_main"));
    }

    void push(const std::vector<float>& samples) { analyser->pushSamples(samples.data(), static_cast<int>(samples.size())); }
    // Valid only once a frame has been analysed, since getSpectrum() is null until then.
    float bin(int i) const { return analyser->getSpectrum()[i]; }

    TestSource source;
    TestGuiProcessor processor;
    std::unique_ptr<TestGuiEditor> editor;
    KZ::GUIFrequencyAnalyser* analyser = nullptr;
};

// Maps the source's default range to 0 .. 1 without clamping: -6.0206 dB becomes 0.9398 and -70 dB
// becomes 0.3.
float normalised(float decibels) { return (decibels + 100.0f) / 100.0f; }
} // namespace

TEST(FrequencyAnalyser, FollowsASineWithItsPeakInTheRightBinAboveTheFloor)
{
    struct Case
    {
        const char* name;
        AnalyserSetup setup;
        double frequency;
        int peakBin;
        float peakLevel; // normalised; < 0: not checked (the window's scalloping)
        int floorFrom;   // bins this far from the peak are on the floor
        // On the normalised scale 1e-3 is -99.9 dB and 0.1 is -90 dB.
        float floorBelow;
    };
    const Case cases[] = {
        { "1 kHz in the middle of bin 20", { 1024, 51200.0, false }, 1000.0, 20, normalised(-6.0206f), 2, 1e-3f },
        // Off the bin centre (42.67): the window's side lobes reach -90 dB some 40 bins out.
        { "1 kHz at 48 kHz through a Hann window", { 2048, 48000.0, true }, 1000.0, 43, -1.0f, 40, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open open(c.setup);
        ASSERT_NE(open.analyser, nullptr);
        const int n = c.setup.fftSize;
        open.push(sine(c.frequency, c.setup.sampleRate, 0.5f, n));
        open.analyser->frameTick();
        ASSERT_NE(open.analyser->getSpectrum(), nullptr);
        int peak = 0;
        // The strict comparison keeps the lowest of equal bins. The search stops at Nyquist
        // because the mirrored half would hold the same peak again.
        for (int i = 1; i <= n / 2; ++i)
            peak = open.bin(i) > open.bin(peak) ? i : peak;
        EXPECT_EQ(peak, c.peakBin);
        EXPECT_EQ(open.bin(n - peak), open.bin(peak)) << "the upper half mirrors the lower";
        if (c.peakLevel >= 0.0f)
        {
            EXPECT_NEAR(open.bin(peak), c.peakLevel, 1e-3f);
        }
        // Far from the peak the bins sit on the floor: the minimum, shown as 0.
        for (int i = peak + c.floorFrom; i < n / 2; ++i)
            ASSERT_LT(open.bin(i), c.floorBelow) << i;
        // Written as a sum so that a peak close to bin 0 needs no negative bound. For the Hann
        // case, 43 - 40 leaves bins 0 to 3 to check.
        for (int i = 0; i + c.floorFrom <= peak; ++i)
            ASSERT_LT(open.bin(i), c.floorBelow) << i;
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(open.bin(i) >= 0.0f && open.bin(i) <= 1.0f) << i;
    }
}

TEST(FrequencyAnalyser, GateDropsQuietBinsToTheMinimumAndFallingBinsDecay)
{
    const AnalyserSetup setup;
    Open open(setup);
    ASSERT_NE(open.analyser, nullptr);
    const int n = setup.fftSize;
    auto loud = sine(1000.0, setup.sampleRate, 0.5f, n);
    // The amplitude is about 0.000316. Both tones sit on bin centres, so the loud one adds nothing
    // noticeable to bin 100.
    const auto quiet = sine(5000.0, setup.sampleRate, std::pow(10.0f, -70.0f / 20.0f), n); // bin 100 at -70 dB
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] += quiet[i];

    open.push(loud);
    open.analyser->frameTick();
    EXPECT_NEAR(open.bin(100), normalised(-70.0f), 2e-3f) << "below no gate";
    // No new samples are pushed here: the next frame analyses the same ones again, so the gate
    // alone causes the change.
    open.source.gateDb = -60.0f;
    open.analyser->frameTick();
    // The -70 dB bin falls to the minimum, through the fall: 1/4 of the drop per frame.
    const float shown = normalised(-70.0f);
    EXPECT_NEAR(open.bin(100), shown * 0.75f, 2e-3f);
    EXPECT_NEAR(open.bin(20), normalised(-6.0206f), 1e-3f) << "the loud bin is above the gate";

    // Silence: the peak decays by a quarter of its drop every frame, never below 0.
    open.push(std::vector<float>(static_cast<size_t>(n), 0.0f));
    // Starts from the level actually shown, so that only the decay is tested. Four frames leave
    // 0.9398 * 0.75^4 = 0.297, which is why 0.2 serves as the bound after the loop.
    float expected = open.bin(20);
    for (int frame = 0; frame < 4; ++frame)
    {
        open.analyser->frameTick();
        expected *= 0.75f;
        EXPECT_NEAR(open.bin(20), expected, 1e-4f) << frame;
    }
    EXPECT_GT(open.bin(20), 0.2f) << "a sudden drop to the floor takes several frames";
    // A rise is shown at once.
    open.push(loud);
    open.analyser->frameTick();
    EXPECT_NEAR(open.bin(20), normalised(-6.0206f), 1e-3f);
    // Without a second divisor a drop is shown at once.
    open.source.fallB = 0.0f;
    open.push(std::vector<float>(static_cast<size_t>(n), 0.0f));
    open.analyser->frameTick();
    EXPECT_EQ(open.bin(20), 0.0f);
}

// The rate and the configuration id are made wrong in turn, so each is shown to hold the analyser
// back without the other.
TEST(FrequencyAnalyser, StaysIdleUntilItsConfigurationMatches)
{
    const AnalyserSetup setup;
    {
        // Another sample rate than the one connect configured for.
        Open open(setup, nullptr, 44100.0);
        open.push(sine(1000.0, setup.sampleRate, 0.5f, setup.fftSize));
        open.analyser->frameTick();
        EXPECT_EQ(open.analyser->getSpectrum(), nullptr);
        open.processor.setRateAndBufferSizeDetails(setup.sampleRate, 512);
        open.source.configuration = 8; // the source was set up again
        open.analyser->frameTick();
        EXPECT_EQ(open.analyser->getSpectrum(), nullptr);
        open.source.configuration = 7;
        // Nothing was pushed since the mismatch, so the peak checked below also proves that
        // samples arriving while idle are kept.
        open.analyser->frameTick();
        ASSERT_NE(open.analyser->getSpectrum(), nullptr);
        EXPECT_NEAR(open.bin(20), normalised(-6.0206f), 1e-3f);
    }
    {
        // A new analyser without a connect callback never analyses.
        TestGuiProcessor processor;
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.describe = [](KZ::GUIDescription& d) {
            setSizes(d, 400, 300, false);
            KZ::FrequencyAnalyserDescription a;
            a.id = "analyser_bare";
            a.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(0, 0, 100, 50); };
            d.frequencyAnalysers = { a };
        };
        std::unique_ptr<TestGuiEditor> editor(static_cast<TestGuiEditor*>(processor.createEditor()));
        auto* bare = dynamic_cast<KZ::GUIFrequencyAnalyser*>(editor->findElement("analyser_bare"));
        ASSERT_NE(bare, nullptr);
        // With no connect callback the rate keeps its initial -1, which no processor rate can
        // equal.
        EXPECT_EQ(bare->sampleRate, -1.0f);
        const float samples[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        bare->pushSamples(samples, 4); // no ring yet: dropped
        editor->frameTick();
        EXPECT_EQ(bare->getSpectrum(), nullptr);
    }
    {
        // A connect callback that leaves the work buffer short keeps it idle rather than overrun.
        Open open(setup);
        const int before = open.analyser->getFramesAnalysed();
        // Replaces the buffer that connect had prepared with one of just fftSize floats, too short
        // for the transform. The frame counter must then stand still.
        open.analyser->fftBuffer = std::make_unique<AlignedRingBuffer>(setup.fftSize, 0.0f);
        open.analyser->frameTick();
        EXPECT_EQ(open.analyser->getFramesAnalysed(), before);
    }
}

TEST(FrequencyAnalyser, OneBinSkipsTheTransformAndDisplayPointsFollowTheWidth)
{
    AnalyserSetup one;
    one.fftSize = 1;
    Open single(one);
    const std::vector<float> sample { 0.25f };
    single.push(sample);
    single.analyser->frameTick();
    // 2 / N * 0.25 = 0.5: -6 dB.
    EXPECT_NEAR(single.bin(0), normalised(-6.0206f), 1e-4f);

    const AnalyserSetup setup;
    Open open(setup);
    auto* curve = open.analyser->getCurveElement();
    ASSERT_NE(curve, nullptr);
    ASSERT_GE(open.analyser->getCurveInstance(), 0);
    open.push(sine(1000.0, setup.sampleRate, 0.5f, setup.fftSize));
    open.analyser->frameTick();
    ASSERT_NE(open.analyser->displayPoints, nullptr);
    EXPECT_EQ(open.analyser->displayPoints->getSize(), 391); // (390 + 1) * scale 1
    {
        // The curve's values are shared with rendering, so they are read under the render lock.
        // The block releases it before the editor is resized.
        const KZ::ScopedRenderLock lock(curve->getHost().getRenderLock());
        const auto& data = curve->getDataTexture().getValues();
        // Point i shows bin i * 512 / 391: bin 20 at points 16 .. 16.
        EXPECT_NEAR(data[16], normalised(-6.0206f), 1e-3f);
        // Point 100 reads bin 100 * 512 / 391 = 130, far from the tone and on the floor.
        EXPECT_LT(data[100], 1e-3f);
    }
    open.editor->setSize(300, 300);
    open.editor->frameTick();
    EXPECT_EQ(open.analyser->displayPoints->getSize(), 291);
}

TEST(FrequencyAnalyser, AFrameAllocatesNothingOnceItsDisplayPointsExist)
{
    const AnalyserSetup setup;
    Open open(setup);
    open.push(sine(1000.0, setup.sampleRate, 0.5f, setup.fftSize));
    // This first frame creates the display points, so it has to run before counting starts.
    open.analyser->frameTick();
    const int before = open.analyser->getFramesAnalysed();
    long allocations = 0;
    {
        CountAllocations counting;
        for (int frame = 0; frame < 5; ++frame)
        {
            // An empty push, whose pointer may be null. The frame then analyses the earlier
            // samples again.
            open.analyser->pushSamples(std::vector<float>().data(), 0);
            open.analyser->frameTick();
        }
        // Read while the counter is still in scope. The expectations come after the block so that
        // allocations of the test framework are not counted.
        allocations = counting.count();
    }
    // Proves that the five frames were really analysed; an idle analyser would also allocate
    // nothing.
    EXPECT_EQ(open.analyser->getFramesAnalysed(), before + 5);
    EXPECT_EQ(allocations, 0);
}

TEST(FrequencyAnalyserOnDisplay, DrawsTheSpectrumThroughOpenGLAndAsAComponent)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    for (const bool openGL : { true, false })
    {
        SCOPED_TRACE(openGL ? "OpenGL" : "component");
        AnalyserSetup setup;
        setup.openGL = openGL;
        int paints = 0;
        Open open(setup, &paints);
        ASSERT_NE(open.analyser, nullptr);
        EXPECT_EQ(open.analyser->isDrawnByOpenGL(), openGL);
        DisplayTesting::BorderlessWindow window(*open.editor);
        open.push(sine(1000.0, setup.sampleRate, 0.5f, setup.fftSize));
        open.analyser->frameTick();
        juce::Image shot;
        if (openGL)
        {
            auto* view = open.editor->getMainView();
            shot = EditorShots::shoot(*open.editor, open.editor->getMainView(), "analyser-opengl.png");
            ASSERT_TRUE(shot.isValid());
            // Point 16 (x = 5 + 16) rises to 94 % of the 200-pixel height; point 100 stays dark.
            EXPECT_GT(shot.getPixelAt(21, 80).getGreen(), 200) << shot.getPixelAt(21, 80).toDisplayString(false);
            // The curve's area ends at y = 250, so a column of 188 pixels starts at y = 62: y = 80
            // is lit and y = 60 is not.
            EXPECT_LT(shot.getPixelAt(21, 60).getGreen(), 40) << "above the peak";
            EXPECT_LT(shot.getPixelAt(105, 240).getGreen(), 40);
            EXPECT_EQ(view->glErrors.load(), 0);
        }
        else
        {
            ASSERT_NE(open.analyser->getAnalyserComponent(), nullptr);
            // A paint after the analysis shows its spectrum.
            paints = 0;
            // Components are painted from the message loop, so it has to run until the callback
            // has counted a paint.
            ASSERT_TRUE(pumpUntil([&] { return paints > 0; }, 5000));
            shot = EditorShots::shoot(*open.editor, open.editor->getMainView(), "analyser-component.png");
            ASSERT_TRUE(shot.isValid());
            EXPECT_GT(shot.getPixelAt(25, 100).getGreen(), 200) << shot.getPixelAt(25, 100).toDisplayString(false);
            // Here the bar grows downwards from y = 50 and ends at y = 238, the opposite of the
            // OpenGL curve, so the dark pixel is below it.
            EXPECT_LT(shot.getPixelAt(25, 245).getGreen(), 40);
        }
    }
}
