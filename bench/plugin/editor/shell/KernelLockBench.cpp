// How long the audio thread waits for the kernel lock while the message
// thread edits the sources, with the main editor open on the display and 256
// objects: a source removed, an object count changed, a drag step of a source
// of 256 objects, a lasso update over 256 markers, a state restored, a reverb
// preset loaded. A stand-in audio thread takes the lock as the audio road does
// (never while a restore holds the audio) every 100 microseconds and keeps the
// longest wait. Counters: waitMaxMs, the longest wait in any iteration, and
// waitMedianMs, the median of each iteration's longest. The iteration's time
// is the message thread's for the edit, the editor's reactions included; a
// restore holds the audio road for all of it (the stand-in skips its blocks
// then, as the road does), so its time is also how long the audio is held.
// With rt:1 the message thread runs at the stand-in's real-time priority while
// it edits: a loaded machine otherwise preempts it now and then while it holds
// the lock, and the wait then shows the machine's load rather than the hold.
#include "bench/support/DisplayBenchMain.h"
#include "plugin/editor/panner/Panner.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int objects = 256;

// First in line for a core, as an audio thread is, where the system allows it.
void setRealTime(bool on)
{
    sched_param priority {};
    priority.sched_priority = on ? sched_get_priority_min(SCHED_FIFO) : 0;
    pthread_setschedparam(pthread_self(), on ? SCHED_FIFO : SCHED_OTHER, &priority);
}

class AudioStandIn
{
public:
    explicit AudioStandIn(KZ::AudioKernelCommons& k) : kernel(k), thread([this] { run(); }) {}
    ~AudioStandIn()
    {
        running = false;
        thread.join();
    }

    void restart() { longestNs = 0; }
    double longestMs()
    {
        // A wait that ends as the edit returns is counted when the lock is taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return static_cast<double>(longestNs.load()) / 1.0e6;
    }

private:
    void run()
    {
        setRealTime(true);
        auto& lock = kernel.getLock();
        while (running)
        {
            if (! kernel.isAudioHeld())
            {
                // Only a lock taken by someone else is waited for.
                if (lock.try_lock())
                    lock.unlock();
                else
                {
                    const auto start = Clock::now();
                    const std::lock_guard<std::mutex> block(lock);
                    const long long waited =
                        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
                    auto longest = longestNs.load();
                    while (waited > longest && ! longestNs.compare_exchange_weak(longest, waited))
                    {
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    KZ::AudioKernelCommons& kernel;
    std::atomic<bool> running { true };
    std::atomic<long long> longestNs { 0 };
    std::thread thread;
};

// One processor with its editor in a window, the help tour closed, and the
// sources made of `counts` objects, placed on a grid.
struct Rig
{
    explicit Rig(std::vector<int> counts, PannerManager::PannerView pannerView)
    {
        processor.prepareToPlay(48000.0, 512);
        auto& sources = processor.getSourcesManager();
        while (sources.getNumSources() > 1)
            sources.removeSource(sources.getNumSources() - 1);
        if (sources.getNumSources() == 0)
            sources.addSource();
        sources.setNumObjects(0, 1);
        for (size_t s = 1; s < counts.size(); ++s)
            sources.addSource();
        for (size_t s = 0; s < counts.size(); ++s)
            sources.setNumObjects(static_cast<int>(s), counts[s]);
        placeObjects();
        editor.reset(processor.createEditorIfNeeded());
        ours = dynamic_cast<PluginEditor*>(editor.get());
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        view = ours != nullptr ? ours->getMainView() : nullptr;
        if (view != nullptr && DisplayTesting::settle(*view))
        {
            ours->getHelpOverlays().close();
            processor.getPannerManager().setPannerView(pannerView);
            frames();
            opened = true;
        }
    }

    ~Rig()
    {
        window.reset();
        editor.reset();
        processor.releaseResources();
    }

    void placeObjects()
    {
        auto& sources = processor.getSourcesManager();
        int k = 0;
        for (int s = 0; s < sources.getNumSources(); ++s)
            for (int o = 0; o < sources.getNumObjects(s); ++o, ++k)
                sources.setObjectPositionXY(s, o, 0.2f + 0.6f * static_cast<float>(k % 16) / 15.0f,
                                            0.2f + 0.6f * static_cast<float>((k / 16) % 16) / 15.0f);
    }

    // Until what the edits asked to show is drawn and the editor rests.
    void frames(int = 3) { DisplayTesting::settle(*view); }

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PluginEditor* ours = nullptr;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
    KZ::OpenGLComponent* view = nullptr;
    bool opened = false;
};

// Times `edit` per iteration on the message thread while the stand-in waits
// for the lock; `between` runs untimed after each, with the editor's frames.
// The benchmark's last argument is rt.
void timeEdits(benchmark::State& state, int rtArgument, Rig& rig, const std::function<void()>& edit,
               const std::function<void()>& between = {})
{
    if (! rig.opened)
    {
        state.SkipWithError("the editor drew no frame");
        return;
    }
    const bool realTime = state.range(rtArgument) != 0;
    AudioStandIn audio(rig.processor.getKernel());
    std::vector<double> waits;
    for (auto _ : state)
    {
        audio.restart();
        setRealTime(realTime);
        const auto start = Clock::now();
        edit();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        setRealTime(false);
        waits.push_back(audio.longestMs());
        if (between)
            between();
        rig.frames(2);
    }
    if (waits.empty())
        return;
    std::sort(waits.begin(), waits.end());
    state.counters["waitMaxMs"] = waits.back();
    state.counters["waitMedianMs"] = waits[waits.size() / 2];
}

PannerManager::PannerView viewOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? PannerManager::view3D : PannerManager::viewTop;
}

void removeSource(benchmark::State& state)
{
    Rig rig({ objects / 2, objects / 2 }, viewOf(state));
    auto& sources = rig.processor.getSourcesManager();
    timeEdits(
        state, 1, rig, [&] { sources.removeSource(1); },
        [&] {
            sources.addSource();
            sources.setNumObjects(1, objects / 2);
            rig.placeObjects();
        });
}

void changeObjectCount(benchmark::State& state)
{
    Rig rig({ objects }, viewOf(state));
    auto& sources = rig.processor.getSourcesManager();
    timeEdits(state, 1, rig, [&] { sources.setNumObjects(0, sources.getNumObjects(0) == objects ? objects - 1 : objects); });
}

void dragStep(benchmark::State& state)
{
    Rig rig({ objects }, PannerManager::viewTop);
    auto& panner = rig.processor.getPannerManager();
    panner.selectSource(0);
    float step = 0.002f;
    timeEdits(state, 0, rig, [&] {
        step = -step;
        panner.moveSelectionXY(step, 0.0f);
    });
}

// One lasso from corner to corner of the top view, one update catching all
// 256 markers: the drag event and the change message it posts. The ground
// takes the events straight (the markers' viewport lies over it).
void lassoUpdate(benchmark::State& state)
{
    Rig rig({ objects }, PannerManager::viewTop);
    if (! rig.opened || rig.ours->panner == nullptr)
    {
        state.SkipWithError("no panner");
        return;
    }
    auto& ground = rig.ours->panner->getBackground();
    const auto area = ground.getLocalBounds().reduced(3).toFloat();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&](juce::Point<float> at, bool down) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, at, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 0.0f,
                                0.0f, 0.0f, 0.0f, 0.0f, &ground, &ground, now, area.getTopLeft(), now, 1,
                                at != area.getTopLeft());
    };
    auto& panner = rig.processor.getPannerManager();
    const auto handleMessages = [] {
        // Posted after the lasso's change message: runs once that has been handled.
        bool handled = false;
        juce::MessageManager::callAsync([&handled] { handled = true; });
        while (! handled)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    };
    // Untimed, a lasso over no marker, so that the timed one changes what the lasso holds.
    const auto lassoOverNothing = [&] {
        ground.mouseDown(event(area.getTopLeft(), true));
        ground.mouseDrag(event(area.getTopLeft() + juce::Point<float>(2.0f, 2.0f), true));
        handleMessages();
        ground.mouseUp(event(area.getTopLeft() + juce::Point<float>(2.0f, 2.0f), false));
        ground.mouseDown(event(area.getTopLeft(), true));
    };
    size_t caught = 0;
    lassoOverNothing();
    timeEdits(
        state, 0, rig,
        [&] {
            ground.mouseDrag(event(area.getBottomRight(), true));
            handleMessages();
            caught = panner.getSelection().size();
        },
        [&] {
            ground.mouseUp(event(area.getBottomRight(), false));
            lassoOverNothing();
        });
    ground.mouseUp(event(area.getTopLeft(), false));
    state.counters["caught"] = static_cast<double>(caught);
}

void restoreState(benchmark::State& state)
{
    Rig rig({ objects / 2, objects / 4, objects / 4 }, PannerManager::viewTop);
    juce::MemoryBlock saved;
    rig.processor.getStateInformation(saved);
    timeEdits(state, 0, rig, [&] { rig.processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize())); });
}

void loadPreset(benchmark::State& state)
{
    Rig rig({ objects }, PannerManager::viewTop);
    const juce::File folder(juce::String(TESSARIL_REVERB_PRESETS_DIR) + "/Factory Presets");
    const juce::File presets[] = { folder.getChildFile("halls - Concert Hall.xml"),
                                   folder.getChildFile("chambers - Stone Chamber.xml") };
    int next = 0;
    timeEdits(state, 0, rig, [&] {
        if (! rig.processor.getReverbManager().loadPreset(presets[next]))
            state.SkipWithError("the preset did not load");
        next = 1 - next;
    });
}
} // namespace

BENCHMARK(removeSource)
    ->ArgNames({ "top", "rt" })
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(changeObjectCount)
    ->ArgNames({ "top", "rt" })
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(dragStep)->ArgName("rt")->Arg(0)->Arg(1)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(lassoUpdate)->ArgName("rt")->Arg(0)->Arg(1)->UseManualTime()->Iterations(16)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreState)->ArgName("rt")->Arg(0)->Arg(1)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(loadPreset)->ArgName("rt")->Arg(0)->Arg(1)->UseManualTime()->Iterations(16)->Unit(benchmark::kMillisecond);
