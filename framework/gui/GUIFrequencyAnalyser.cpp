/*
 * Turns the newest input samples into a normalised spectrum and shows it by repainting a component
 * or by uploading points to an OpenGL curve. initialise finds the drawing side and then lets the
 * connect callback fill the buffers and settings; until these fit together, frameTick does
 * nothing. Instances are added in openGLReady, and a layout after it gives them their clip window
 * and final frame. The first half of fftBuffer carries a frame through every step of the analysis,
 * and previousSpectrum links it to the frame before.
 */
#include "framework/gui/GUIFrequencyAnalyser.h"

#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLElement.h"
#include "platform/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace KZ
{
namespace
{
// The audio kernel's lock, so the audio thread never delivers to a half-built
// or half-destroyed analyser.
template <typename Function>
void underKernelLock(PluginEditorCommons& editor, Function&& function)
{
    if (auto* kernel = editor.getProcessorCommons().getAudioKernel())
    {
        // A plain std::mutex cannot be locked twice by one thread, so the function passed in must
        // not take the kernel's lock itself. Without a kernel it runs unlocked.
        const std::lock_guard<std::mutex> lock(kernel->getLock());
        function();
        return;
    }
    function();
}
} // namespace

GUIFrequencyAnalyser::GUIFrequencyAnalyser(const FrequencyAnalyserDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), backgroundResourceName(d.backgroundResourceName),
      curveResourceName(d.curveResourceName), connect(d.connect)
{
}

GUIFrequencyAnalyser::~GUIFrequencyAnalyser()
{
    container.removeComponentListener(this);
    // Runs in the destructor's body because the buffers a delivery writes to are still alive here;
    // members are destroyed after it.
    underKernelLock(*editor, [this] { disconnectAll(); });
    // The element pointers came from the main view, so they are used only while there is one.
    if (editor->getMainView() != nullptr)
    {
        if (backgroundElement != nullptr && backgroundInstanceId >= 0)
            backgroundElement->removeInstance(backgroundInstanceId, true);
        if (curveElement != nullptr && curveInstanceId >= 0)
            curveElement->removeInstance(curveInstanceId, true);
    }
}

void GUIFrequencyAnalyser::prepare(int size, int ringCapacity)
{
    fft = std::make_unique<Platform::RealFft>(size);
    fftSize = size;
    // The ring is never shorter than one block: size 2048 with capacity 512 still gets 2048
    // samples, which isConfigured demands.
    inputBuffer = std::make_unique<AlignedRingBuffer>(std::max(size, ringCapacity), 0.0f);
    fftBuffer = std::make_unique<AlignedRingBuffer>(2 * size, 0.0f);
    previousSpectrum = std::make_unique<AlignedRingBuffer>(size, 0.0f);
}

void GUIFrequencyAnalyser::pushSamples(const float* samples, int count) noexcept
{
    // Waits while analyse copies its block, which is why analyse holds this lock for the copy
    // alone and transforms after releasing it.
    const std::lock_guard<std::mutex> lock(bufferLock);
    if (inputBuffer != nullptr)
        inputBuffer->write(samples, count);
}

const float* GUIFrequencyAnalyser::getSpectrum() const noexcept
{
    // Points into fftBuffer, so the next analysed frame overwrites the values and prepare frees
    // them.
    return framesAnalysed > 0 && fftBuffer != nullptr ? fftBuffer->data() : nullptr;
}

void GUIFrequencyAnalyser::initialise()
{
    auto* view = editor->getMainView();
    if (drawnByOpenGL && view != nullptr)
    {
        if (backgroundResourceName.isNotEmpty())
            backgroundElement = view->findElement(backgroundResourceName);
        curveElement = view->findElement(curveResourceName);
    }
    else
    {
        analyserComponent = std::make_unique<Analyser>(*this);
    }
    components.push_back(&container);
    // The container itself lets clicks through, but its child components can still receive them.
    container.setInterceptsMouseClicks(false, true);
    container.addComponentListener(this);
    if (analyserComponent != nullptr)
    {
        analyserComponent->setVisible(true);
        container.addAndMakeVisible(*analyserComponent);
    }
    // Comes after the drawing side is set up, so the callback can already ask for the curve
    // element or the component.
    if (connect)
        underKernelLock(*editor, [this] { connect(*this); });
    frameTick();
}

void GUIFrequencyAnalyser::layout()
{
    bounds = computeBounds(0);
    container.setBounds(bounds);
    if (drawnByOpenGL)
    {
        // Set nowhere else, so a change of the parent's clip rectangle reaches the instances at
        // the next layout.
        for (auto [element, id] : { std::pair { backgroundElement, backgroundInstanceId }, { curveElement, curveInstanceId } })
            if (element != nullptr && id >= 0 && element->getDescriptor().useClipWindow)
                element->setInstanceClipWindow(getInstanceClipRect().toDouble(), id);
        needsInstanceUpdate = true;
        updateInstances(false);
    }
    else if (analyserComponent != nullptr)
    {
        analyserComponent->setBounds(container.getLocalBounds());
    }
    laidOut = true;
}

void GUIFrequencyAnalyser::updateInstances(bool force)
{
    if (! drawnByOpenGL)
        return;
    bounds = computeBounds(0);
    container.setBounds(bounds);
    const auto rect = getBoundsInEditor();
    // A new render scale alone does not open this branch; after such a change the caller has to
    // pass force or lay the element out again.
    if (rect != lastInstanceRect || needsInstanceUpdate || force)
    {
        lastInstanceRect = rect;
        const float scale = editor->getRenderScale();
        const bool scaleChanged = scale != renderScale;
        renderScale = scale;
        for (auto [element, id] : { std::pair { backgroundElement, backgroundInstanceId }, { curveElement, curveInstanceId } })
        {
            if (element == nullptr || id < 0)
                continue;
            element->setInstanceFrame(rect.toDouble(), 0.0f, id, 0, needsInstanceUpdate, true, scaleChanged);
            if (element->getDescriptor().useScreenPosition)
                element->setInstanceScreenPosition(rect.getX(), rect.getY(), id);
            if (element->getDescriptor().useBounds)
                element->setInstanceBounds(rect.toFloat(), id);
        }
        needsInstanceUpdate = false;
    }
    GUIElement::updateInstances(force);
}

void GUIFrequencyAnalyser::openGLReady(bool)
{
    const int layers[] = { description->depth, description->depth + 1 };
    OpenGLElement* elements[] = { backgroundElement, curveElement };
    int* ids[] = { &backgroundInstanceId, &curveInstanceId };
    for (int k = 0; k < 2; ++k)
    {
        auto* element = elements[k];
        // Makes repeated calls harmless to existing instances, while one that could not be added
        // is tried again.
        if (element == nullptr || *ids[k] >= 0)
            continue;
        *ids[k] = element->addInstance(1, layers[k], juce::Colours::transparentBlack, {}, true);
        if (*ids[k] < 0)
            continue;
        // Provisional, as these bounds are relative to the parent component; the next layout sets
        // the frame in editor coordinates.
        element->setInstanceFrame(container.getBounds().toDouble(), 0.0f, *ids[k], 0, true, true, true);
        if (element->getDescriptor().useVisibility)
            element->fadeInstance(true, *ids[k], 0.0f);
        element->setInstanceState(0, *ids[k]);
    }
}

void GUIFrequencyAnalyser::componentVisibilityChanged(juce::Component& c)
{
    // Instances are not components and do not vanish with the container, so its visibility is
    // copied to them.
    if (drawnByOpenGL)
        for (auto [element, id] : { std::pair { backgroundElement, backgroundInstanceId }, { curveElement, curveInstanceId } })
            if (element != nullptr && id >= 0 && element->getDescriptor().useVisibility)
                element->fadeInstance(c.isVisible(), id, 0.0f);
    GUIElement::componentVisibilityChanged(c);
}

bool GUIFrequencyAnalyser::isConfigured() const noexcept
{
    // A connect callback that left a buffer short would have the analysis
    // read or write past it: such a set-up stays idle.
    const int n = fftSize;
    // A size of 1 needs no FFT because analyse skips the transform. The double length of fftBuffer
    // gives the magnitudes a place of their own.
    return source != nullptr && n >= 1 && (n == 1 || (fft != nullptr && fft->getSize() == n)) && inputBuffer != nullptr
           && inputBuffer->getSize() >= n && fftBuffer != nullptr && fftBuffer->getSize() >= 2 * n
           && previousSpectrum != nullptr && previousSpectrum->getSize() >= n;
}

void GUIFrequencyAnalyser::frameTick()
{
    if (! isConfigured())
        return;
    // On a mismatch the last spectrum stays on show. The processor's rate is rounded to float
    // first, so sampleRate must hold the same rounded value to compare equal.
    if (static_cast<float>(editor->getProcessorCommons().getSampleRate()) != sampleRate
        || source->getConfigurationId() != configurationId)
        return;
    analyse();
}

void GUIFrequencyAnalyser::analyse()
{
    const int n = fftSize;
    float* bins = fftBuffer->data();
    {
        const std::lock_guard<std::mutex> lock(bufferLock);
        Platform::fill(0.0f, bins, fftBuffer->getSize());
        const int capacity = inputBuffer->getSize();
        // With capacity 4096, n 2048 and write position 1000 this gives -1048, wrapped to 3048.
        // One wrap is enough because the capacity is at least n.
        int start = inputBuffer->getWritePosition() - n;
        if (start < 0)
            start += capacity;
        inputBuffer->setReadPosition(start);
        inputBuffer->read(bins, n, false);
    }
    // An empty window leaves the samples unweighted; a short one weights only the first of them.
    Platform::multiplyInPlace(window.data(), bins, std::min(static_cast<int>(window.size()), n));
    if (n != 1)
    {
        fft->forward(bins, bins);
        // Written to the upper half so the packed spectrum is not overwritten while it is read,
        // then moved down.
        Platform::permMagnitudes(bins, bins + n, n);
        Platform::copy(bins + n, bins, n);
        Platform::fill(0.0f, bins + n, n);
    }
    Platform::scale(bins, 2.0f / static_cast<float>(n), bins, n);

    const float minDb = source->getMinDecibels();
    const float maxDb = source->getMaxDecibels();
    const float floorLevel = std::pow(10.0f, 0.05f * minDb);
    // Raising small values first keeps log10 away from zero; a minimum of -80 dB gives a floor of
    // 0.0001.
    Platform::thresholdBelow(floorLevel, floorLevel, bins, n);
    Platform::log10(bins, bins, n);
    Platform::scale(bins, 20.0f, bins, n);
    // With minimum -80, maximum 0 and gate -70, a bin at -75 becomes -80 and ends at 0, while one
    // at -40 ends at 40 / 80 = 0.5.
    Platform::thresholdBelow(source->getGateDecibels(), minDb, bins, n);
    Platform::addConstant(-minDb, bins, n);
    // An empty range would divide by zero: everything above the floor shows full.
    const float range = maxDb - minDb;
    Platform::scale(bins, range != 0.0f ? 1.0f / range : 1.0f, bins, n);
    Platform::thresholdAbove(1.0f, 1.0f, bins, n);

    const float divisorA = source->getFallDivisorA();
    const float divisorB = source->getFallDivisorB();
    float step = divisorA != 0.0f ? 1.0f / divisorA : 1.0f;
    step = divisorB > 0.0f ? step / divisorB : 1.0f;
    const float* previous = previousSpectrum->data();
    for (int i = 0; i < n; ++i)
    {
        const float v = bins[i], p = previous[i];
        if (v < p)
        {
            // From 0.8 towards 0.4 with step 0.25, d is 0.1 and the candidates are 0.72 and 0.7,
            // so 0.7 is shown. The outer max stops a large step from falling below the new value.
            // Rising bins are taken at once.
            const float d = (p - v) * step;
            bins[i] = std::max(v, std::min((1.0f - d) * p, p - d));
        }
    }
    Platform::thresholdBelow(0.0f, 0.0f, bins, n);
    // Keeps the decayed values, not the raw ones, so the next fall starts from what was shown.
    Platform::copy(bins, previousSpectrum->data(), n);
    ++framesAnalysed;

    if (! drawnByOpenGL)
    {
        if (analyserComponent != nullptr)
            analyserComponent->repaint();
        return;
    }
    // Before the first layout the width is -1, so the count is 0 and nothing is uploaded. A width
    // of 300 at scale 1.5 gives 451 points.
    const int count = static_cast<int>(static_cast<float>(bounds.getWidth() + 1) * editor->getRenderScale());
    if (count <= 0)
        return;
    if (displayPoints == nullptr || displayPoints->getSize() != count)
        displayPoints = std::make_unique<AlignedRingBuffer>(count, 0.0f);
    if (mapToDisplay)
        mapToDisplay(frequencyTable != nullptr ? frequencyTable->data() : nullptr, bins, displayPoints->data(), count);
    if (curveElement != nullptr)
        curveElement->setData(displayPoints->data(), count);
}

void GUIFrequencyAnalyser::Analyser::paint(juce::Graphics& g)
{
    if (owner.paintBackground)
        owner.paintBackground(g);
    // The count passed is the length of the frequency table, 0 without one, and not the number of
    // bins.
    if (owner.paintSpectrum && owner.fftBuffer != nullptr)
        owner.paintSpectrum(g, owner.frequencyTable != nullptr ? owner.frequencyTable->data() : nullptr,
                            owner.fftBuffer->data(), owner.frequencyTable != nullptr ? owner.frequencyTable->getSize() : 0);
}
} // namespace KZ
