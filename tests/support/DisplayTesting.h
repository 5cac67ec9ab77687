#pragma once

// What the tests that open windows share: whether there is a display, a message
// pump with a time limit, a borderless window at the screen's corner, and
// pictures saved under the build's test-artifacts folder (the including test
// defines TESSARIL_TEST_ARTIFACTS) for a person to look at.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace DisplayTesting
{
inline bool hasDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

// Runs the message loop until `done` holds or the time runs out.
template <typename Condition>
bool pumpUntil(Condition done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// Runs the message loop until an OpenGL surface (KZ::OpenGLComponent) has
// drawn at least one frame and every change asked of it since (no frame asked
// for or under way, no fade running) and then stays so for `restMs`, the
// editor's follow-up ticks included. The surface draws only what its elements
// asked for, so a picture shot after this shows what a change asked to show.
// The toolkit puts a frame on the screen only after the surface has finished
// it (its component layer drawn over the scene, then the buffers swapped), and
// a large window under a software renderer takes longer for that than
// `restMs`: the rest lasts at least as long as the slowest frame seen meanwhile
// took from one to the next, so that the last frame is on the screen too.
template <typename Surface>
bool settle(Surface& surface, int timeoutMs = 20000, int restMs = 120)
{
    constexpr double longestFrameMs = 3000.0;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    double restingSince = juce::Time::getMillisecondCounterHiRes();
    bool resting = false, restedSinceFrame = false;
    auto frames = surface.framesRendered.load();
    double lastFrameAt = 0.0, framePeriod = 0.0;
    for (;;)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (const auto drawn = surface.framesRendered.load(); drawn != frames)
        {
            // Only frames that followed one another without a rest between them tell the period.
            if (lastFrameAt > 0.0 && ! restedSinceFrame)
                framePeriod = std::max(
                    framePeriod, std::min(longestFrameMs, (now - lastFrameAt) / static_cast<double>(drawn - frames)));
            frames = drawn;
            lastFrameAt = now;
            restedSinceFrame = false;
        }
        const bool rests = surface.framesRendered.load() > 0 && surface.isAtRest();
        if (! rests)
            resting = false;
        else if (! resting)
        {
            resting = true;
            restingSince = now;
        }
        restedSinceFrame = restedSinceFrame || (resting && now - restingSince >= restMs);
        if (resting && now - restingSince >= std::max(static_cast<double>(restMs), framePeriod))
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
}

// Moves the display's own pointer to the far corner of the screen, clear of
// the windows tests open at the top left: a pointer resting over a window
// would hover its controls between the events a test sends.
inline void parkPointer()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition(display->totalArea.getBottomRight() - juce::Point<int>(1, 1));
}

// Puts the display's pointer back where it was, however the scope ends.
class PointerRestorer
{
public:
    PointerRestorer() : position(juce::Desktop::getMousePosition()) {}
    ~PointerRestorer() { juce::Desktop::setMousePosition(position); }
    PointerRestorer(const PointerRestorer&) = delete;
    PointerRestorer& operator=(const PointerRestorer&) = delete;

private:
    juce::Point<int> position;
};

#ifdef TESSARIL_TEST_ARTIFACTS
// Saves the picture as a PNG named `name`; false when it could not be written.
inline bool saveArtifact(const juce::Image& image, const juce::String& name)
{
    const juce::File folder(TESSARIL_TEST_ARTIFACTS);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    auto stream = file.createOutputStream();
    return stream != nullptr && juce::PNGImageFormat().writeImageToStream(image, *stream);
}
#endif

// The mouse as the windowing system delivers it: every event goes to the
// window's peer at a point given in `space`'s coordinates, so the toolkit's
// own hit testing (transforms, stacking, click flags, hitTest overrides)
// picks the component that receives it. Keys held come from the keyboard
// state, as the peer's events take them. The display's pointer stays put.
class PeerMouse
{
public:
    explicit PeerMouse(juce::Component& coordinateSpace) : space(coordinateSpace) {}

    ~PeerMouse() { juce::ModifierKeys::currentModifiers = {}; }

    // The component that the toolkit's hit testing finds at that point.
    juce::Component* componentAt(juce::Point<float> at) const
    {
        auto* peer = space.getPeer();
        return peer != nullptr ? peer->getComponent().getComponentAt(peer->globalToLocal(space.localPointToGlobal(at)))
                               : nullptr;
    }

    void move(juce::Point<float> at, juce::ModifierKeys keys = {}) { send(at, keys, false); }
    void press(juce::Point<float> at, juce::ModifierKeys keys = {}) { send(at, keys, true); }
    void dragTo(juce::Point<float> at, juce::ModifierKeys keys = {}) { send(at, keys, true); }
    void release(juce::Point<float> at, juce::ModifierKeys keys = {}) { send(at, keys, false); }

    void click(juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        move(at, keys);
        press(at, keys);
        release(at, keys);
        // Later clicks are single clicks, wherever they land.
        clock += 1000;
    }

    // Press at `from`, move to `to` in `steps` equal steps, release there.
    void drag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys keys = {}, int steps = 8)
    {
        move(from, keys);
        press(from, keys);
        for (int k = 1; k <= steps; ++k)
            dragTo(from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps)), keys);
        release(to, keys);
        clock += 1000;
    }

    // One notch of a wheel (positive: away from the user).
    void wheel(juce::Point<float> at, float deltaY)
    {
        move(at);
        auto* peer = space.getPeer();
        if (peer == nullptr)
            return;
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        clock += 50;
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, local(*peer, at), clock, details);
    }

private:
    juce::Point<float> local(juce::ComponentPeer& peer, juce::Point<float> at) const
    {
        return peer.globalToLocal(space.localPointToGlobal(at));
    }

    void send(juce::Point<float> at, juce::ModifierKeys keys, bool down)
    {
        auto* peer = space.getPeer();
        if (peer == nullptr)
            return;
        juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons();
        clock += 20;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local(*peer, at),
                               down ? keys.withFlags(juce::ModifierKeys::leftButtonModifier) : keys.withoutMouseButtons(),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
    }

    juce::Component& space;
    juce::int64 clock = juce::Time::currentTimeMillis();
};

// Shows a component (an editor) in a window without title bar at the screen's
// top left corner, as a host's plug-in window holds it; lets go of it on destruction.
class BorderlessWindow : public juce::DocumentWindow
{
public:
    explicit BorderlessWindow(juce::Component& content) : juce::DocumentWindow("editor", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setContentNonOwned(&content, true);
        setTopLeftPosition(0, 0);
        setVisible(true);
    }

    ~BorderlessWindow() override { clearContentComponent(); }
};

// A host's plug-in window as a VST3 host on Linux makes it: a top-level window
// of the host's own with the editor as a child window inside it. The host
// hides and shows its window without the editor being told (the editor's
// component stays visible; only its X window is no longer viewable).
class HostWindow
{
public:
    explicit HostWindow(juce::Component& content) : editor(content)
    {
        frame.setOpaque(true);
        frame.setSize(editor.getWidth(), editor.getHeight());
        frame.addToDesktop(0);
        frame.setTopLeftPosition(0, 0);
        frame.setVisible(true);
        editor.setTopLeftPosition(0, 0);
        editor.setVisible(true);
        editor.addToDesktop(0, frame.getPeer() != nullptr ? frame.getPeer()->getNativeHandle() : nullptr);
        editor.addComponentListener(&follower);
    }

    ~HostWindow()
    {
        editor.removeComponentListener(&follower);
        editor.removeFromDesktop();
    }

    // The host hides or shows its window (the editor is not told).
    void setShown(bool shown) { frame.setVisible(shown); }

    juce::Component& getFrame() noexcept { return frame; }

private:
    // The host's window takes the size the editor asks for.
    struct Follower : juce::ComponentListener
    {
        explicit Follower(HostWindow& w) : owner(w) {}
        void componentMovedOrResized(juce::Component& c, bool, bool) override
        {
            owner.frame.setSize(c.getWidth(), c.getHeight());
        }
        HostWindow& owner;
    };
    struct Frame : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    juce::Component& editor;
    Frame frame;
    Follower follower { *this };
};
} // namespace DisplayTesting
