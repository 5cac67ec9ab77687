#pragma once

#include "framework/gui/GUIElement.h"

#include "platform/AlignedRingBuffer.h"
#include "platform/RealFft.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace KZ
{
class OpenGLElement;

// The settings an analyser reads every frame.
class FrequencyAnalyserSource
{
public:
    virtual ~FrequencyAnalyserSource() = default;
    // Changes whenever the producer's set-up changes; the analyser stays idle until reconnected.
    virtual int getConfigurationId() const = 0;
    virtual float getMaxDecibels() const = 0;
    virtual float getMinDecibels() const = 0;
    // Bins below this level drop to the minimum.
    virtual float getGateDecibels() const = 0;
    // A falling bin moves by 1 / (A * B) of its drop per frame; B <= 0 drops at once.
    virtual float getFallDivisorB() const = 0;
    virtual float getFallDivisorA() const = 0;
};

// A spectrum display. Once per editor frame it takes the newest N samples of
// its input ring, windows them, takes FFT magnitudes, maps them to a
// normalised decibel scale with a floor, a gate and a ceiling, lets falling
// bins decay, and shows the result: painted through callbacks, or as display
// points uploaded into its OpenGL curve resource.
//
// The description's connect callback configures it (under the audio kernel's
// lock): source, configurationId, sampleRate, fft, the buffers, window,
// frequency table and callbacks. The producer calls pushSamples on the audio
// thread; only the input ring is shared, under bufferLock.
class GUIFrequencyAnalyser : public GUIElement
{
public:
    GUIFrequencyAnalyser(const FrequencyAnalyserDescription& description, PluginEditorCommons* editor);
    ~GUIFrequencyAnalyser() override;

    // Producer side (audio thread): appends samples to the input ring.
    void pushSamples(const float* samples, int count) noexcept;
    // The spectrum of the last analysed frame: N normalised bins, null before any.
    const float* getSpectrum() const noexcept;
    int getFftSize() const noexcept { return fftSize; }
    int getFramesAnalysed() const noexcept { return framesAnalysed; }
    // A convenience for connect callbacks: an FFT of `size` (a power of two)
    // over a ring of `ringCapacity` samples, with the working blocks.
    void prepare(int size, int ringCapacity);

    juce::Rectangle<int> getBounds() const override { return bounds; }
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    void openGLReady(bool) override;
    void initialise() override;
    void fade(bool, int) override {}
    void componentVisibilityChanged(juce::Component& component) override;

    int getCurveInstance() const noexcept { return curveInstanceId; }
    OpenGLElement* getCurveElement() const noexcept { return curveElement; }
    juce::Component* getAnalyserComponent() const noexcept { return analyserComponent.get(); }

    // Set by the connect callback.
    std::function<void(juce::Graphics&)> paintBackground;
    std::function<void(juce::Graphics&, float* frequencyTable, float* spectrum, int count)> paintSpectrum;
    std::function<void(float* frequencyTable, float* spectrum, float* displayPoints, int count)> mapToDisplay;
    int configurationId = -1;
    float sampleRate = -1.0f;
    std::unique_ptr<Platform::RealFft> fft;
    int fftSize = 0;
    std::unique_ptr<AlignedRingBuffer> inputBuffer;
    std::unique_ptr<AlignedRingBuffer> fftBuffer;       // at least 2 N floats
    std::unique_ptr<AlignedRingBuffer> previousSpectrum; // at least N floats
    std::unique_ptr<AlignedRingBuffer> frequencyTable;
    std::unique_ptr<AlignedRingBuffer> displayPoints;
    FrequencyAnalyserSource* source = nullptr;
    std::vector<float> window;
    std::mutex bufferLock;

private:
    class Analyser : public juce::Component
    {
    public:
        explicit Analyser(GUIFrequencyAnalyser& o) : owner(o) {}
        void paint(juce::Graphics& g) override;

    private:
        GUIFrequencyAnalyser& owner;
    };

    bool isConfigured() const noexcept;
    void analyse();

    juce::Component container;
    int backgroundInstanceId = -1;
    int curveInstanceId = -1;
    juce::Rectangle<int> lastInstanceRect { -1, -1, -1, -1 };
    juce::Rectangle<int> bounds { -1, -1, -1, -1 };
    OpenGLElement* backgroundElement = nullptr;
    OpenGLElement* curveElement = nullptr;
    juce::String backgroundResourceName, curveResourceName;
    std::function<void(GUIFrequencyAnalyser&)> connect;
    std::unique_ptr<Analyser> analyserComponent;
    int framesAnalysed = 0;
};
} // namespace KZ
