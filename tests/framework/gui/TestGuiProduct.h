#pragma once

// A small product whose editor stands on the framework's editor base, with a
// description each test writes and one element kind, a plain box, so the
// editor's life cycle can be driven below the plug-in format.
#include "framework/core/PluginProcessorBase.h"
#include "framework/gui/PluginEditorBase.h"
#include "tests/framework/opengl/SolidQuadElement.h"

#include <array>
#include <functional>
#include <mutex>
#include <vector>

class TestGuiProcessor;
class TestGuiEditor;

class TestGuiKernel : public KZ::AudioKernelCommons
{
public:
    explicit TestGuiKernel(TestGuiProcessor& p);
    std::mutex& getLock() override { return lock; }
    void process(int, bool, juce::MidiBuffer&) override {}
    void applySettings() override { settingsChanged.exchange(false); }

private:
    std::mutex lock;
};

// Host parameters the next TestGuiProcessor is made with (its list is built
// before the processor's own members exist).
inline std::vector<KZ::ParameterDescriptor>& nextTestParameters()
{
    static std::vector<KZ::ParameterDescriptor> descriptors;
    return descriptors;
}

class TestGuiParameterList
{
public:
    explicit TestGuiParameterList(TestGuiProcessor&) : descriptors(nextTestParameters()) {}
    std::vector<KZ::ParameterDescriptor> descriptors;
};

// What the boxes write down, in order, for the tests to read.
struct ElementLog
{
    std::vector<juce::String> laidOut;
    std::vector<juce::String> destroyed;
    // Per destroyed box: whether its OpenGL element was still there.
    std::vector<bool> surfaceAliveAtDestruction;
};

class TestGuiDescription : public KZ::GUIDescription
{
public:
    explicit TestGuiDescription(TestGuiEditor& editor);
};

class TestGuiProcessor
    : public KZ::PluginProcessorBase<TestGuiProcessor, TestGuiEditor, TestGuiKernel, TestGuiParameterList>
{
public:
    TestGuiProcessor()
        : PluginProcessorBase(BusesProperties()
                                  .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput("Output", juce::AudioChannelSet::stereo(), true),
                              "Test Gui Product", *this)
    {
        startStateTimer();
    }
    ~TestGuiProcessor() override { stopStateTimer(); }
    bool isBusesLayoutSupported(const BusesLayout&) const override { return true; }

    // Fills each new editor's description.
    std::function<void(KZ::GUIDescription&)> describe;
    // The toolkit's own group and dialog kinds instead of boxes.
    bool toolkitKinds = false;
    ElementLog log;
    // Plain descriptors make the framework's drawing element instead of the test quads.
    bool realDrawings = false;
};

// A box: one component that holds its children's components. On the OpenGL
// path it is one quad in the drawing element its first texture names.
class TestBox : public KZ::GUIElement
{
public:
    TestBox(const KZ::ElementDescription& head, KZ::PluginEditorCommons* owner, ElementLog& elementLog,
            juce::Colour boxColour, bool window)
        : KZ::GUIElement(owner, std::make_unique<KZ::ElementDescription>(head)), log(elementLog), colour(boxColour),
          ownWindow(window)
    {
    }

    // The form the editor's createElement uses.
    TestBox(const KZ::GroupDescription& record, KZ::PluginEditorCommons* owner);

    ~TestBox() override
    {
        box.removeComponentListener(this);
        log.destroyed.push_back(getId());
        auto* view = editor->getMainView();
        log.surfaceAliveAtDestruction.push_back(view != nullptr);
        if (quads != nullptr && view != nullptr)
            quads->removeInstance(instance, false);
    }

    juce::Rectangle<int> getBounds() const override { return box.getBounds(); }
    void layout() override
    {
        log.laidOut.push_back(getId());
        placeMainComponent(box);
    }
    void initialise() override
    {
        components = { &box };
        box.setInterceptsMouseClicks(false, true);
        box.addComponentListener(this);
    }
    void openGLReady(bool) override
    {
        if (description->textures.empty() || editor->getMainView() == nullptr)
            return;
        quads = editor->getMainView()->findElement(description->textures.front().name);
        if (quads != nullptr)
            instance = quads->addInstance(1, description->depth, colour, {}, true);
    }
    void updateInstances(bool force) override
    {
        lastPushedBounds = getBoundsInEditor();
        if (quads != nullptr)
        {
            quads->setInstanceFrame(getBoundsInEditor().toDouble(), 0.0f, instance, 0, true, true, false);
            quads->setInstanceClipWindow(getClipRect().toDouble(), instance);
        }
        KZ::GUIElement::updateInstances(force);
    }
    void fade(bool visible, int fadeMs) override
    {
        fades.push_back({ visible, fadeMs });
        if (quads != nullptr)
            quads->fadeInstance(visible, instance, static_cast<float>(fadeMs));
    }
    juce::Component* getContentComponent() override { return &box; }
    juce::Rectangle<int> getClipArea() override { return clipArea; }
    bool isOwnWindow() const override { return ownWindow; }

    const std::vector<const KZ::AlignerReference*>& getReferences() const { return references; }

    // The clip window (left, top, right, bottom) last pushed into the box's quad.
    std::array<float, 4> getInstanceClipWindow()
    {
        std::array<float, 4> result {};
        if (quads == nullptr)
            return result;
        const KZ::ScopedRenderLock lock(quads->getHost().getRenderLock());
        if (auto* found = quads->findInstance(instance))
            result = found->clipWindow;
        return result;
    }

    juce::Component box;
    juce::Rectangle<int> clipArea;
    // Its bounds in the editor when its instance was last brought up to date.
    juce::Rectangle<int> lastPushedBounds;
    std::vector<std::pair<bool, int>> fades;

private:
    ElementLog& log;
    juce::Colour colour;
    bool ownWindow;
    KZ::OpenGLElement* quads = nullptr;
    int instance = -1;
};

class TestGuiEditor : public KZ::PluginEditorBase<TestGuiProcessor, TestGuiEditor, TestGuiDescription>
{
public:
    explicit TestGuiEditor(TestGuiProcessor& p) : PluginEditorBase(p)
    {
        // Groups are boxes, dialog windows are boxes in a window of their own.
        if (! p.toolkitKinds)
            useBoxes(p);
        if (! p.realDrawings)
            openGLFactory.drawing = [](KZ::OpenGLHost& host, const KZ::OGLShaderDescriptor& d, const KZ::OpenGLResources&) {
                return std::make_unique<SolidQuadElement>(host, d);
            };
    }

    void useBoxes(TestGuiProcessor& p)
    {
        elementFactory.group = [&p](const KZ::GroupDescription& d, KZ::PluginEditorCommons& e) {
            return std::make_unique<TestBox>(d, &e, p.log, juce::Colour::fromString(d.text.isEmpty() ? "ff2080ff" : d.text),
                                             false);
        };
        elementFactory.dialogWindow = [&p](const KZ::DialogWindowDescription& d, KZ::PluginEditorCommons& e) {
            return std::make_unique<TestBox>(d, &e, p.log, d.backgroundColour, true);
        };
    }

    void wireElements() override { ++wired; }
    void onFrame(double intervalMs, double rate, double deltaMs) override
    {
        ++frames;
        lastFrame = { intervalMs, rate, deltaMs };
    }

    int wired = 0;
    int frames = 0;
    // Interval, frame rate and time since the last tick, as the last frame had them.
    std::array<double, 3> lastFrame {};
};

inline TestBox::TestBox(const KZ::GroupDescription& record, KZ::PluginEditorCommons* owner)
    : TestBox(record, owner, static_cast<TestGuiProcessor&>(owner->getProcessorCommons()).log, juce::Colours::white,
              false)
{
}

inline TestGuiKernel::TestGuiKernel(TestGuiProcessor& p) : KZ::AudioKernelCommons(p) {}

inline juce::AudioProcessorEditor* createPluginEditor(TestGuiProcessor& p)
{
    return KZ::makePluginEditor<TestGuiEditor>(p);
}

inline TestGuiDescription::TestGuiDescription(TestGuiEditor& editor)
{
    if (editor.getProcessor().describe)
        editor.getProcessor().describe(*this);
}

// Description helpers.
inline KZ::GroupDescription makeBox(const juce::String& id, const juce::String& parent = {},
                                    std::vector<juce::String> references = { "" }, int depth = 0)
{
    KZ::GroupDescription d;
    d.id = id;
    d.parent = parent;
    d.references = std::move(references);
    d.depth = depth;
    d.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(10, 10, 50, 40); };
    return d;
}

inline void setSizes(KZ::GUIDescription& d, int w, int h, bool openGL)
{
    d.sizeSettings = std::make_unique<KZ::EditorSizeDescription>();
    d.sizeSettings->sizes = { { 0, 0, w, h }, { 0, 0, w * 2, h * 2 } };
    d.sizeSettings->useOpenGL = openGL;
}

// An opaque drawing under everything, as a real editor's background picture is:
// the OpenGL surface is not cleared between frames, so translucent components
// need something repainted beneath them. Needs the processor's realDrawings.
inline void addOpaqueBackground(KZ::GUIDescription& d, int w, int h, juce::Colour colour = juce::Colours::black)
{
    auto& painter = d.addDescriptor<KZ::OGLShaderDescriptor>("background");
    painter.fragmentCode = [colour] {
        return "   color = vec4(" + juce::String(colour.getFloatRed()) + ", " + juce::String(colour.getFloatGreen()) + ", "
               + juce::String(colour.getFloatBlue()) + ", 1.0);\n";
    };
    KZ::DrawingDescription background;
    background.id = "drawing_background";
    background.references = { "" };
    background.painter = "background";
    background.layout = [w, h](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(0, 0, w, h); };
    background.paint = [colour](juce::Graphics& g) { g.fillAll(colour); };
    d.drawings.push_back(background);
}
