// The same hostile state blocks, restored while the editor is open on screen:
// the editor follows every restore and draws frames between them. Nothing may
// crash. Needs a display (the fuzz script runs it under Xvfb).
#include "TestIsolation.h"
#include "framework/gui/PluginEditorCommons.h"
#include "host/ScreenCapture.h"
#include "plugin/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TestSupport::isolateFromTheMachine();
    TestHost::initialiseX11();
    return 0;
}

namespace
{
struct OpenEditor
{
    OpenEditor()
    {
        processor.prepareToPlay(48000.0, 256);
        editor.reset(processor.createEditorIfNeeded());
        if (editor == nullptr || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            std::abort(); // no editor or no display: nothing would be fuzzed
        window.setUsingNativeTitleBar(false);
        window.setTitleBarHeight(0);
        window.setContentNonOwned(editor.get(), true);
        window.setVisible(true);
        // The fuzzer ends a clean run with exit(0), whose handlers would take the
        // GL library down under the editor's running GL thread (a hang) or free
        // thread-local scratch before the editor goes. A clean end needs neither:
        // its handler ends the process at once. Findings end it by their own exit.
        std::atexit([] { std::_Exit(0); });
    }

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::DocumentWindow window { "editor", juce::Colours::black, 0, true };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Kept for the life of the process: destroyed at exit they would outlive JUCE's own statics.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) juceInitialiser;
    static auto& open = *new OpenEditor();

    open.processor.setStateInformation(data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    open.processor.processBlock(buffer, midi);
    // The editor's reactions run on the message loop, then one frame of it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    if (auto* editor = dynamic_cast<KZ::PluginEditorCommons*>(open.editor.get()))
        editor->frameTick();
    juce::MemoryBlock saved;
    open.processor.getStateInformation(saved);
    return 0;
}
