/*
 * Loads a VST3 plug-in and puts it through the jobs of a test host: describing it, rendering audio
 * offline, opening its editor, stressing it with random input, timing it, and saving and restoring
 * its state. The methods share the one instance that load creates, and render, stress and bench
 * size their buffers from the channel counts in force, so setChannelCounts belongs before them. A
 * method that can fail returns false or null and puts the reason in error. Stress and bench play
 * audio on a second thread while the calling thread pumps messages.
 */
#include "host/HostedPlugin.h"
#include "host/ScreenCapture.h"

#include "framework/core/UntrustedXml.h"
#include "platform/RegularFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <time.h>

namespace TestHost
{
namespace
{
// 2 GiB. The shift is done in size_t because 1 << 31 does not fit a 32-bit int.
constexpr std::size_t maxAudioFileBytes = std::size_t { 1 } << 31;
} // namespace

// Takes over the instance. The other methods use it without a null check, so load returns before
// reaching this when the instance could not be created.
HostedPlugin::HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> newInstance,
                           const juce::PluginDescription& newDescription)
    : instance(std::move(newInstance)), description(newDescription)
{
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();
}

// A bundle can hold several plug-in types; the first one found is loaded. On failure the result is
// null and error tells which step failed: finding the path, finding a type in it, or creating the
// instance, the last with JUCE's own message.
std::unique_ptr<HostedPlugin> HostedPlugin::load(const juce::File& bundle, double sampleRate, int blockSize,
                                                 juce::String& error)
{
    if (! bundle.exists())
    {
        error = "plug-in bundle not found: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    juce::String loadError;
    auto instance = format.createInstanceFromDescription(*types[0], sampleRate, blockSize, loadError);
    if (instance == nullptr)
    {
        error = "could not instantiate " + types[0]->name + ": " + loadError;
        return nullptr;
    }
    return std::unique_ptr<HostedPlugin>(new HostedPlugin(std::move(instance), *types[0]));
}

// Lists the parameters without the bypass one, in the plug-in's order. The parameter indices in
// RenderSettings count in this list: if bypass stands at index 2 of the plug-in's own list, index
// 2 here is the plug-in's parameter 3, while 0 and 1 agree. Without a bypass parameter nothing is
// left out.
juce::Array<juce::AudioProcessorParameter*> HostedPlugin::getOwnParameters() const
{
    juce::Array<juce::AudioProcessorParameter*> result;
    auto* bypass = instance->getBypassParameter();
    for (auto* parameter : instance->getParameters())
        if (parameter != bypass)
            result.add(parameter);
    return result;
}

namespace
{
// Shows the layout each bus has now; the layouts it could take are probed by
// describeAcceptedLayouts.
juce::String describeBuses(juce::AudioProcessor& processor, bool isInput)
{
    juce::StringArray lines;
    for (int i = 0; i < processor.getBusCount(isInput); ++i)
    {
        auto* bus = processor.getBus(isInput, i);
        const auto set = bus->getCurrentLayout();
        lines.add("  " + bus->getName() + ": " + juce::String(set.size()) + " channels ("
                  + set.getDescription() + ")");
    }
    return lines.joinIntoString("\n");
}
} // namespace

// Sizes without a case of their own, 13 and 15 among them, get JUCE's canonical set.
// describeAcceptedLayouts and setChannelCounts both come through here, so a count listed as
// accepted is later requested with the same arrangement.
juce::AudioChannelSet layoutForChannelCount(int channels)
{
    // VST3 carries named arrangements; above 8 channels pick the immersive one of that size.
    switch (channels)
    {
        case 9: return juce::AudioChannelSet::create7point0point2();
        case 10: return juce::AudioChannelSet::create7point1point2();
        case 11: return juce::AudioChannelSet::create7point0point4();
        case 12: return juce::AudioChannelSet::create7point1point4();
        case 14: return juce::AudioChannelSet::create7point1point6();
        case 16: return juce::AudioChannelSet::create9point1point6();
        default: return juce::AudioChannelSet::canonicalChannelSet(channels);
    }
}

juce::String HostedPlugin::describe() const
{
    const auto parameters = getOwnParameters();
    juce::StringArray lines;
    lines.add("name: " + description.name);
    lines.add("vendor: " + description.manufacturerName);
    lines.add("version: " + description.version);
    lines.add("categories: " + description.category);
    lines.add("input buses:");
    lines.add(describeBuses(*instance, true));
    lines.add("output buses:");
    lines.add(describeBuses(*instance, false));
    lines.add("parameters: " + juce::String(parameters.size()));
    int automatable = 0;
    for (auto* parameter : parameters)
        automatable += parameter->isAutomatable() ? 1 : 0;
    lines.add("automatable parameters: " + juce::String(automatable));
    if (! parameters.isEmpty())
    {
        auto* first = parameters.getFirst();
        lines.add("first parameter: \"" + first->getName(256) + "\"");
        // The ends are the plug-in's own texts for the normalised values 0 and 1, so they show the
        // range in its units.
        lines.add("first parameter range: " + first->getText(0.0f, 64) + " .. " + first->getText(1.0f, 64)
                  + (first->getLabel().isNotEmpty() ? " " + first->getLabel() : juce::String()));
        lines.add("last parameter: \"" + parameters.getLast()->getName(256) + "\"");
    }
    lines.add(juce::String("bypass parameter: ") + (instance->getBypassParameter() != nullptr ? "yes" : "no"));
    lines.add("latency: " + juce::String(instance->getLatencySamples()) + " samples");
    const double tail = instance->getTailLengthSeconds();
    lines.add("tail: " + (std::isinf(tail) ? juce::String("infinite") : juce::String(tail, 3) + " s"));
    lines.add("accepted layouts (inputs: outputs, up to " + juce::String(maxChannelsPerBus) + " channels a bus):");
    lines.add(describeAcceptedLayouts());
    return lines.joinIntoString("\n");
}

// Tries the first input and output bus with each pair of channel counts up to maxChannelsPerBus.
// It edits a copy of the layout and only asks whether that is supported, so the plug-in keeps the
// layout it has. Further buses stay in the copy as they are now, and the answers hold for that
// combination. Input counts without an accepted output count get no line.
juce::String HostedPlugin::describeAcceptedLayouts() const
{
    juce::StringArray lines;
    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return "  none (no main input or output bus)";
    for (int inputs = 1; inputs <= maxChannelsPerBus; ++inputs)
    {
        // Output counts in runs: "1-2, 6, 8-16".
        juce::StringArray runs;
        int runStart = 0;
        // The extra step past the limit is never accepted, and so closes a run that reaches the
        // limit. With 1, 2 and 6 accepted, the step at 3 adds "1-2", and the step at 7 finds
        // runStart equal to 6 and adds a plain "6".
        for (int outputs = 1; outputs <= maxChannelsPerBus + 1; ++outputs)
        {
            bool accepted = false;
            if (outputs <= maxChannelsPerBus)
            {
                layout.inputBuses.getReference(0) = layoutForChannelCount(inputs);
                layout.outputBuses.getReference(0) = layoutForChannelCount(outputs);
                accepted = instance->checkBusesLayoutSupported(layout);
            }
            if (accepted && runStart == 0)
                runStart = outputs;
            else if (! accepted && runStart != 0)
            {
                runs.add(runStart == outputs - 1 ? juce::String(runStart)
                                                 : juce::String(runStart) + "-" + juce::String(outputs - 1));
                runStart = 0;
            }
        }
        if (! runs.isEmpty())
            lines.add("  " + juce::String(inputs) + ": " + runs.joinIntoString(", "));
    }
    return lines.isEmpty() ? juce::String("  none") : lines.joinIntoString("\n");
}

// Changes the first input and the first output bus; the others are passed back with the layout
// they had. The counts are checked before a layout is built from them, and the plug-in is asked to
// change only in the last step.
bool HostedPlugin::setChannelCounts(int inputs, int outputs, juce::String& error)
{
    if (inputs < 1 || outputs < 1)
    {
        error = "channel counts must be at least 1";
        return false;
    }
    // JUCE's VST3 bridge crashes on wider buses instead of refusing them.
    if (inputs > maxChannelsPerBus || outputs > maxChannelsPerBus)
    {
        error = "the VST3 road carries at most " + juce::String(maxChannelsPerBus) + " channels per bus";
        return false;
    }
    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
    {
        error = "the plug-in has no main input or output bus";
        return false;
    }
    layout.inputBuses.getReference(0) = layoutForChannelCount(inputs);
    layout.outputBuses.getReference(0) = layoutForChannelCount(outputs);
    if (! instance->setBusesLayout(layout))
    {
        error = "the plug-in refused the layout " + juce::String(inputs) + " in, " + juce::String(outputs) + " out";
        return false;
    }
    return true;
}

// Runs the first numSamples of input through the plug-in on the calling thread, as fast as it
// goes. The output gets the plug-in's output channels and the same length; its latency is not
// compensated, so a delayed signal stays delayed in the result.
bool HostedPlugin::render(const juce::AudioBuffer<float>& input, juce::int64 numSamples,
                          const RenderSettings& settings, juce::AudioBuffer<float>& output, juce::String& error)
{
    if (settings.blockSize < 1 || settings.sampleRate <= 0.0)
    {
        error = "block size and sample rate must be positive";
        return false;
    }
    const int inputs = instance->getTotalNumInputChannels();
    const int outputs = instance->getTotalNumOutputChannels();
    // The total counts the channels of all input buses, so a side-chain bus needs its channels in
    // the input too.
    if (input.getNumChannels() != inputs)
    {
        error = "input has " + juce::String(input.getNumChannels()) + " channels, the plug-in takes "
                + juce::String(inputs);
        return false;
    }
    // The count must also fit an int, because AudioBuffer takes its positions and lengths as ints.
    if (numSamples > input.getNumSamples() || numSamples > std::numeric_limits<int>::max())
    {
        error = "input is too short";
        return false;
    }

    // Set before prepareToPlay, so the plug-in already knows about offline rendering when it
    // prepares.
    instance->setNonRealtime(true);
    instance->prepareToPlay(settings.sampleRate, settings.blockSize);

    const int total = static_cast<int>(numSamples);
    const int channels = std::max(inputs, outputs);
    // processBlock works in place, so the block needs room for the side with more channels: 1 in
    // and 2 out takes 2.
    juce::AudioBuffer<float> block(channels, settings.blockSize);
    juce::MidiBuffer midi;
    output.setSize(outputs, total);
    output.clear();
    auto* bypass = instance->getBypassParameter();
    // A negative bypassAtSample asks for no bypass. With this check the loop can use the pointer
    // without testing it.
    if (settings.bypassAtSample >= 0 && bypass == nullptr)
    {
        error = "the plug-in has no bypass parameter";
        return false;
    }

    const auto parameters = getOwnParameters();
    // Indices are checked before the first block, because the loop below uses them to reach into
    // the list without a test.
    for (const auto& change : settings.changes)
        if (change.parameterIndex < 0 || change.parameterIndex >= parameters.size())
        {
            error = "no parameter " + juce::String(change.parameterIndex);
            return false;
        }
    for (int index : settings.sweptParameters)
        if (index < 0 || index >= parameters.size())
        {
            error = "no parameter " + juce::String(index);
            return false;
        }
    auto changes = settings.changes;
    // The sort is stable, so changes at the same sample stay in the order given and the last one
    // for a parameter wins. Sorting also lets nextChange move forward only.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ParameterChange& a, const ParameterChange& b) { return a.sample < b.sample; });
    size_t nextChange = 0;
    auto states = settings.states;
    std::stable_sort(states.begin(), states.end(),
                     [](const RenderSettings::StateChange& a, const RenderSettings::StateChange& b) {
                         return a.sample < b.sample;
                     });
    size_t nextState = 0;

    for (int position = 0; position < total;)
    {
        int length = std::min(settings.blockSize, total - position);
        // Cut the block at the next event so it lands on its exact sample.
        auto cutAt = [&](juce::int64 sample) {
            if (sample > position && sample < position + length)
                length = static_cast<int>(sample) - position;
        };
        // The test for bypass below is an equality, so a block has to start on that sample. With
        // blocks of 512 and bypass at 700, the block at 512 is cut to 188 samples and the next one
        // begins at 700.
        cutAt(settings.bypassAtSample);
        if (nextChange < changes.size())
            cutAt(changes[nextChange].sample);
        if (nextState < states.size())
            cutAt(states[nextState].sample);

        if (settings.bypassAtSample == position)
            bypass->setValueNotifyingHost(1.0f);
        while (nextChange < changes.size() && changes[nextChange].sample <= position)
        {
            const auto& change = changes[nextChange++];
            parameters[change.parameterIndex]->setValueNotifyingHost(change.value);
        }
        // States come after the parameter changes of the same block and can overwrite them; the
        // sweep below comes last and overwrites both for its own parameters.
        for (; nextState < states.size() && states[nextState].sample <= position; ++nextState)
            instance->setStateInformation(states[nextState].state.getData(),
                                          static_cast<int>(states[nextState].state.getSize()));
        // Swept values are set once a block, so their steps are as long as the block. The sine is
        // mapped to 0 to 1: at position 0 the first parameter stands at 0.5 and the second, 0.137
        // of a turn ahead, at about 0.88.
        for (size_t k = 0; k < settings.sweptParameters.size(); ++k)
        {
            // Each swept parameter gets its own phase, so they do not move in lockstep.
            const double t = static_cast<double>(position) / settings.sampleRate;
            const double phase = juce::MathConstants<double>::twoPi * (settings.sweepHz * t + 0.137 * static_cast<double>(k));
            parameters[settings.sweptParameters[k]]->setValueNotifyingHost(static_cast<float>(0.5 + 0.5 * std::sin(phase)));
        }

        // The block still holds the previous output, so channels beyond the inputs have to be
        // cleared as well as the inputs refilled.
        for (int ch = 0; ch < channels; ++ch)
        {
            if (ch < inputs)
                block.copyFrom(ch, 0, input, ch, position, length);
            else
                block.clear(ch, 0, length);
        }
        // Refers to the memory of block without copying it. Its length tells processBlock how many
        // samples to work on, which matters for cut blocks and for the last one.
        juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), channels, length);
        instance->processBlock(view, midi);
        // Events the plug-in wrote here would otherwise be its input in the next block.
        midi.clear();
        for (int ch = 0; ch < outputs; ++ch)
            output.copyFrom(ch, position, view, ch, 0, length);
        position += length;
    }
    instance->releaseResources();
    return true;
}

namespace
{
// Limit for one wait, in milliseconds. A run with both clicks and a screenshot waits twice, so it
// can take up to 40 seconds more.
constexpr double firstFrameWaitMs = 20000.0;

// Compares every third pixel in both directions with the top left one, about one pixel in nine.
// Detail that lies only between the sampled points still counts as flat. The image must be valid
// and hold at least one pixel; waitForFirstFrame tests that first.
bool isFlat(const juce::Image& image)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const auto first = pixels.getPixelColour(0, 0);
    for (int y = 0; y < pixels.height; y += 3)
        for (int x = 0; x < pixels.width; x += 3)
            if (pixels.getPixelColour(x, y) != first)
                return false;
    return true;
}

// Whether the editor has drawn out to the window's far corners: after a resize
// an OpenGL surface shows a frame or two at its old size, and the rest of the
// window stays the window's own pure black.
bool coversWindow(const juce::Image& image)
{
    // The probes below need a few pixels of room: a width of 2 would give an x of -1.
    if (image.getWidth() < 8 || image.getHeight() < 8)
        return true;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const auto unpainted = juce::Colours::black;
    // In an image of 800 by 600 the probes are (797, 2) and (2, 597). For a surface anchored at
    // the top left, one that is too narrow misses the first and one that is too short misses the
    // second.
    return pixels.getPixelColour(pixels.width - 3, 2) != unpainted
           && pixels.getPixelColour(2, pixels.height - 3) != unpainted;
}

bool drawn(const juce::Image& image)
{
    return ! isFlat(image) && coversWindow(image);
}
} // namespace

// Opens the editor in a window without a title bar at the top left of the screen, lets it run for
// the given seconds, then plays the clicks and takes the screenshot if they are asked for. Click
// positions count from the editor's top left corner. Waiting is done inside the dispatch loop,
// since the editor can neither paint nor react while the message thread is blocked.
bool HostedPlugin::showEditor(double seconds, const juce::File& screenshot, juce::Point<int> size, juce::String& error,
                              const std::vector<juce::Point<int>>& clicks)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        error = "no display to open the editor on (run under Xvfb)";
        return false;
    }
    if (! instance->hasEditor())
    {
        error = "the plug-in has no editor";
        return false;
    }
    // Declared before the window, so on an early return the window is destroyed first and never
    // holds a deleted editor. The window does not own its content, hence the clearContentComponent
    // calls on the ways out.
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in did not create its editor";
        return false;
    }
    juce::DocumentWindow window(description.name, juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar(false);
    window.setTitleBarHeight(0);
    // The flag makes the window follow the editor's size, which the setSize below relies on.
    window.setContentNonOwned(editor.get(), true);
    window.setTopLeftPosition(0, 0);
    window.setVisible(true);
    window.toFront(false);
    // A size of 0 by 0 leaves the editor at the size it chose itself.
    if (size != juce::Point<int>() && size != juce::Point<int>(editor->getWidth(), editor->getHeight()))
    {
        // The plug-in's view checks the size against its limits once it is on screen.
        editor->setSize(size.x, size.y);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        if (editor->getWidth() != size.x || editor->getHeight() != size.y)
        {
            error = "the editor took " + juce::String(editor->getWidth()) + "x" + juce::String(editor->getHeight())
                    + " instead of " + juce::String(size.x) + "x" + juce::String(size.y)
                    + " (fixed size or outside its limits)";
            window.clearContentComponent();
            return false;
        }
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(seconds * 1000.0));

    // A loaded machine can take seconds for an OpenGL editor's first frame, and
    // for its first frame at a new size: until then the window is one flat
    // colour or partly unpainted, which is no picture of it and nothing to click on.
    const auto waitForFirstFrame = [&] {
        auto image = captureScreenArea(editor->getScreenBounds());
        const auto giveUpMs = juce::Time::getMillisecondCounterHiRes() + firstFrameWaitMs;
        // Stops at once when the capture fails, since an invalid image has no pixels to look at.
        // At the time limit the last picture is returned as it is, drawn or not, so callers can
        // rely on neither.
        while (image.isValid() && ! drawn(image) && juce::Time::getMillisecondCounterHiRes() < giveUpMs)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
            image = captureScreenArea(editor->getScreenBounds());
        }
        return image;
    };
    if (! clicks.empty())
    {
        waitForFirstFrame();
        for (const auto& at : clicks)
        {
            if (! clickScreenAt(editor->getScreenPosition() + at))
            {
                error = "could not click on the display (no X test extension)";
                window.clearContentComponent();
                return false;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    }

    bool ok = true;
    if (screenshot != juce::File())
    {
        const auto image = waitForFirstFrame();
        juce::PNGImageFormat png;
        // JUCE's file output stream appends to an existing file, so an old screenshot has to go
        // first.
        screenshot.deleteFile();
        auto stream = screenshot.createOutputStream();
        if (! image.isValid() || stream == nullptr || ! png.writeImageToStream(image, *stream))
        {
            error = "could not write the screenshot " + screenshot.getFullPathName();
            ok = false;
        }
    }
    window.clearContentComponent();
    editor.reset();
    return ok;
}

// Plays rounds of random blocks, parameter moves and bypass toggles while another thread keeps
// saving the state and, if asked, the editor is opened again and again. It fails on an output
// sample that is not finite or exceeds outputBound; otherwise it ends with one more save and
// restore. The seed fixes the random draws, but not how many rounds fit into the time or how the
// threads interleave.
bool HostedPlugin::stress(const StressSettings& settings, StressReport& report, juce::String& error)
{
    // Pass-through and reverb tails of full-scale noise stay far below this.
    constexpr float outputBound = 1.0e3f;
    constexpr int blocksPerRound = 64;
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    // Used by the audio thread and the message thread without a lock. That works because the
    // message thread draws only between rounds, when no audio thread exists; a draw inside the
    // pumping loop would be a data race.
    juce::Random random(static_cast<juce::int64>(settings.seed));
    const auto parameters = getOwnParameters();
    auto* bypass = instance->getBypassParameter();
    const int inputs = instance->getTotalNumInputChannels();
    const int outputs = instance->getTotalNumOutputChannels();
    const int channels = std::max(inputs, outputs);
    const int maxBlock = std::max(1, settings.maxBlockSize);
    juce::AudioBuffer<float> block(channels, maxBlock);
    juce::MidiBuffer midi;

    std::atomic<bool> failed { false };
    // Written on the audio thread and read after that thread is joined, so it needs no lock.
    juce::String failure;
    double rate = 48000.0;
    // One round on an audio thread of its own, as a DAW runs it; the message
    // thread keeps pumping meanwhile (state saves need it).
    auto audioRound = [&] {
        // Rounds are short so that the rate is drawn anew often: with a maxBlock of 512 a round
        // has at most 32768 samples, about 0.74 s at 44100 Hz.
        for (int b = 0; b < blocksPerRound && ! failed; ++b)
        {
            const int n = 1 + random.nextInt(maxBlock);
            if (bypass != nullptr && random.nextInt(20) == 0)
            {
                bypass->setValueNotifyingHost(bypass->getValue() < 0.5f ? 1.0f : 0.0f);
                ++report.bypassToggles;
            }
            // Makes up to seven moves a block. The test for an empty list protects nextInt, which
            // needs a positive range. Two of the five values to choose from lie outside the
            // normalised range of 0 to 1.
            for (int m = random.nextInt(8); m > 0 && ! parameters.isEmpty(); --m)
            {
                const int which = random.nextInt(parameters.size());
                const float choices[] = { 0.0f, 1.0f, -0.5f, 1.5f, random.nextFloat() };
                parameters[which]->setValueNotifyingHost(choices[random.nextInt(5)]);
                ++report.parameterMoves;
            }
            const int kind = random.nextInt(3); // silence, full-scale noise, denormal range
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* data = block.getWritePointer(ch);
                // Channels beyond the inputs are silent whatever the kind. 1.0e-40 lies below the
                // smallest normal float, about 1.18e-38, so it is stored as a denormal.
                for (int i = 0; i < n; ++i)
                    data[i] = ch >= inputs ? 0.0f
                              : kind == 0   ? 0.0f
                              : kind == 1   ? 2.0f * random.nextFloat() - 1.0f
                                            : 1.0e-40f * (random.nextBool() ? 1.0f : -1.0f);
            }
            juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), channels, n);
            instance->processBlock(view, midi);
            midi.clear();
            for (int ch = 0; ch < outputs && ! failed; ++ch)
            {
                const auto* data = view.getReadPointer(ch);
                for (int i = 0; i < n; ++i)
                {
                    const float a = std::abs(data[i]);
                    // The finite test is needed beside the bound: a NaN compares false with it and
                    // would pass.
                    if (! std::isfinite(data[i]) || a > outputBound)
                    {
                        // The block count goes up only after this check, so the number in the
                        // message is that of the blocks finished before this one.
                        failure = "output sample " + juce::String(data[i]) + " on channel " + juce::String(ch)
                                  + " of block " + juce::String(report.blocks) + " at " + juce::String(rate) + " Hz";
                        failed = true;
                        break;
                    }
                    report.peak = std::max(report.peak, a);
                }
            }
            ++report.blocks;
            report.samples += n;
        }
    };

    // Both editor checks stand before the saver thread starts, because returning while a
    // std::thread is still joinable ends the program.
    if (settings.editor && juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        error = "no display to open the editor on (run under Xvfb)";
        return false;
    }
    if (settings.editor && ! instance->hasEditor())
    {
        error = "the plug-in has no editor";
        return false;
    }

    // Hosts save the state whenever they like, also during playback.
    std::atomic<bool> saving { true };
    // Counted apart from report, which other threads write to, and copied into it once the saver
    // has ended.
    std::atomic<juce::int64> saves { 0 };
    // Runs across the rounds and the gaps between them, so saves also meet prepareToPlay and
    // releaseResources, not just processBlock.
    std::thread saver([&] {
        while (saving.load())
        {
            juce::MemoryBlock state;
            instance->getStateInformation(state);
            ++saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // The editor, as a user opens and closes it during playback.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    // Zero lies in the past, so the first call of followEditor opens the editor at once.
    double nextReopenMs = 0.0;
    // The order matters: the content is taken out, then the window goes, then the editor, so the
    // window never refers to a deleted component. With nothing open it has no effect, which the
    // first call from followEditor needs.
    const auto closeEditor = [&] {
        if (window != nullptr)
            window->clearContentComponent();
        window.reset();
        editor.reset();
    };
    const auto followEditor = [&] {
        if (! settings.editor || juce::Time::getMillisecondCounterHiRes() < nextReopenMs)
            return;
        closeEditor();
        editor.reset(instance->createEditorIfNeeded());
        if (editor == nullptr)
            return;
        window = std::make_unique<juce::DocumentWindow>(description.name, juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar(false);
        window->setTitleBarHeight(0);
        window->setContentNonOwned(editor.get(), true);
        window->setTopLeftPosition(0, 0);
        window->setVisible(true);
        ++report.editorOpens;
        // Counted from the moment the window is up, so a slow opening does not shorten the time
        // the editor stays open.
        nextReopenMs = juce::Time::getMillisecondCounterHiRes() + settings.editorReopenSeconds * 1000.0;
    };

    // Two rounds at least, so a re-prepare at another rate is always part of the run,
    // however slow the build (sanitizers) or the machine.
    constexpr int minRounds = 2;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + settings.seconds * 1000.0;
    // With the editor, likewise until it was reopened at least once.
    const auto moreToDo = [&](int round) {
        return round < minRounds || juce::Time::getMillisecondCounterHiRes() < deadline
               || (settings.editor && report.editorOpens < 2);
    };
    for (int round = 0; ! failed && moreToDo(round); ++round)
    {
        rate = rates[random.nextInt(6)];
        // Blocks in a round are 1 to maxBlock samples long, so maxBlock is the size to announce.
        instance->prepareToPlay(rate, maxBlock);
        ++report.reprepares;
        std::atomic<bool> done { false };
        std::thread audio([&] {
            audioRound();
            done = true;
        });
        // Joining right away would block the message thread for the whole round. The audio thread
        // sets done as its last step, so the join after this loop hardly waits.
        while (! done)
        {
            followEditor();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        audio.join();
        instance->releaseResources();
    }
    closeEditor();
    saving = false;
    // The saver may be waiting for the message thread: keep pumping until it is out.
    std::atomic<bool> saverDone { false };
    // join blocks its caller, so a helper thread does it and reports through saverDone while this
    // thread goes on pumping.
    std::thread joiner([&] {
        saver.join();
        saverDone = true;
    });
    while (! saverDone)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    joiner.join();
    report.stateSaves = saves.load();
    // The audio and saver threads have ended by now. A failed run returns here and skips the final
    // state check.
    if (failed)
    {
        error = failure;
        return false;
    }

    // The state saved at the end must restore.
    juce::MemoryBlock last;
    instance->getStateInformation(last);
    instance->setStateInformation(last.getData(), static_cast<int>(last.getSize()));
    juce::MemoryBlock again;
    instance->getStateInformation(again);
    if (again.getSize() == 0)
    {
        error = "the final state did not restore";
        return false;
    }
    return true;
}

namespace
{
// Reads the CPU time the calling thread has used. Time spent asleep or off the processor is not in
// it, so a difference measures work and not how busy the machine is. Both readings of a pair must
// come from the same thread.
double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}
} // namespace

// Measures the CPU time of processBlock on a thread of its own. The run has three stretches:
// blocks paced in real time, half a second at full speed, and the timed blocks, also at full
// speed. Work the plug-in hands to other threads is not in the figures.
bool HostedPlugin::bench(const BenchSettings& settings, BenchReport& report, juce::String& error)
{
    if (settings.blockSize < 1 || settings.sampleRate <= 0.0 || settings.seconds <= 0.0 || settings.warmUpSeconds < 0.0)
    {
        error = "block size, sample rate and seconds must be positive";
        return false;
    }
    const int inputs = instance->getTotalNumInputChannels();
    const int outputs = instance->getTotalNumOutputChannels();
    const int channels = std::max(inputs, outputs);
    const int block = settings.blockSize;

    // A second of noise per input, read round: making it costs nothing in the run.
    const int noiseLength = std::max(block, static_cast<int>(settings.sampleRate));
    juce::AudioBuffer<float> noise(std::max(1, inputs), noiseLength);
    juce::Random random(static_cast<juce::int64>(settings.seed));
    for (int ch = 0; ch < noise.getNumChannels(); ++ch)
        for (int i = 0; i < noiseLength; ++i)
            noise.setSample(ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    // render leaves the instance in non-realtime mode, so the mode is set back before preparing.
    instance->setNonRealtime(false);
    instance->prepareToPlay(settings.sampleRate, block);
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    // Rounded up to whole blocks: a warm-up of 1 s at 48000 Hz in blocks of 512 is 93.75, so 94
    // blocks. The half second below adds 47, and timing starts with block 141, counted from 0.
    const auto pacedBlocks = static_cast<juce::int64>(std::ceil(settings.warmUpSeconds * settings.sampleRate / block));
    // Then half a second at full speed, not timed either: after the paced
    // blocks the processor is still clocked down and its caches cold.
    const auto warmUpBlocks = pacedBlocks + static_cast<juce::int64>(std::ceil(0.5 * settings.sampleRate / block));
    const auto timedBlocks = std::max<juce::int64>(1, static_cast<juce::int64>(std::ceil(settings.seconds * settings.sampleRate / block)));
    // Cleared before the audio thread starts. From then until the join only that thread touches
    // report, so its fields need no lock.
    report = {};
    // The time a DAW has for one block: 512 samples at 48000 Hz give about 10.7 ms.
    report.blockBudgetSeconds = block / settings.sampleRate;

    // On an audio thread of its own, as a DAW runs it, while this (the
    // message) thread keeps pumping for what the plug-in does there.
    std::atomic<bool> done { false };
    std::thread audio([&] {
        // Due times are all counted from this one point, so a block that runs late does not push
        // back the ones after it.
        const auto warmUpStart = std::chrono::steady_clock::now();
        int position = 0;
        for (juce::int64 b = 0; b < warmUpBlocks + timedBlocks; ++b)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                if (ch < inputs)
                {
                    // With 48000 samples of noise and blocks of 512, the block at 47616 takes 384
                    // samples from the end and 128 from the start; the next position is then 48128
                    // % 48000 = 128. Where nothing wraps, the second copy has length 0.
                    const int first = std::min(block, noiseLength - position);
                    buffer.copyFrom(ch, 0, noise, ch, position, first);
                    buffer.copyFrom(ch, first, noise, ch, 0, block - first);
                }
                else
                    buffer.clear(ch, 0, block);
            }
            position = (position + block) % noiseLength;
            // The warm-up plays in real time, as a DAW does: the plug-in
            // applies a restored state on its own message thread meanwhile.
            if (b < pacedBlocks)
                std::this_thread::sleep_until(warmUpStart + std::chrono::duration<double>(static_cast<double>(b) * block / settings.sampleRate));
            // Read after the input is filled and after any sleep, so the two readings enclose
            // processBlock alone.
            const double start = threadCpuSeconds();
            instance->processBlock(buffer, midi);
            const double spent = threadCpuSeconds() - start;
            midi.clear();
            if (b < warmUpBlocks)
                continue;
            report.cpuSeconds += spent;
            report.worstBlockSeconds = std::max(report.worstBlockSeconds, spent);
            for (int ch = 0; ch < outputs; ++ch)
                report.outputPeak = std::max(report.outputPeak, buffer.getMagnitude(ch, 0, block));
            ++report.blocks;
        }
        done = true;
    });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    audio.join();
    instance->releaseResources();
    // Length of the audio in the timed blocks, without the warm-up. cpuSeconds divided by this is
    // the share of one core the plug-in used.
    report.audioSeconds = static_cast<double>(report.blocks) * block / settings.sampleRate;
    return true;
}

// Writes the state just as the plug-in hands it out, the form restoreState reads back. JUCE's
// replaceWithData fills a temporary file and then moves it into place, so a failed write leaves an
// existing state file as it was.
bool HostedPlugin::saveState(const juce::File& file, juce::String& error)
{
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    if (! file.replaceWithData(state.getData(), state.getSize()))
    {
        error = "could not write state file " + file.getFullPathName();
        return false;
    }
    return true;
}

namespace
{
// State files are the toolkit's binary XML: "VC2!", the text's length, the text.
using KZ::binaryXmlMagic;
// 256 MiB, the limit for both the file and the XML text in it. It fits an int, to which
// restoreState casts the size.
constexpr std::size_t maxStateFileBytes = 256u << 20;

std::unique_ptr<juce::XmlElement> parseStateFile(const std::vector<char>& bytes)
{
    // Asking for more than the 8 header bytes lets both fields be read and keeps the subtraction
    // below from wrapping round.
    if (bytes.size() <= 8 || juce::ByteOrder::littleEndianInt(bytes.data()) != binaryXmlMagic)
        return nullptr;
    const auto declared = static_cast<std::size_t>(juce::ByteOrder::littleEndianInt(bytes.data() + 4));
    const char* text = bytes.data() + 8;
    // The declared length can be larger than the file, so the smaller of the two counts: a file of
    // 58 bytes that declares 100 gives 50. A zero byte inside that range then ends the text
    // earlier.
    auto length = std::min(declared, bytes.size() - 8);
    if (const auto* zero = static_cast<const char*>(std::memchr(text, 0, length)))
        length = static_cast<std::size_t>(zero - text);
    KZ::XmlLimits limits;
    limits.maxBytes = maxStateFileBytes;
    return KZ::parseUntrustedXml(text, length, limits);
}

// The toolkit's base64 form is "<byte count>.<characters>", and its decoder
// allocates the count as given (a count of -1 asks for all memory): the
// count must be a plain number the characters can fill, six bits each.
bool isSoundBase64Block(const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const int dot = trimmed.indexOfChar('.');
    // The count needs one to ten digits before the dot. Text without a dot gives -1 and fails here
    // too.
    if (dot < 1 || dot > 10)
        return false;
    const auto count = trimmed.substring(0, dot);
    if (! count.containsOnly("0123456789"))
        return false;
    // Ten digits can exceed 32 bits, hence the 64-bit conversion.
    const auto declared = static_cast<std::size_t>(count.getLargeIntValue());
    // Only ASCII digits stand before the dot at this point, so its character index is also its
    // byte index and the subtraction cannot go below zero.
    const auto characters = static_cast<std::size_t>(trimmed.getNumBytesAsUTF8()) - static_cast<std::size_t>(dot) - 1;
    // Four characters carry three bytes, and a shorter last group adds at most two. With 11
    // characters, 11 / 4 is 2 and 2 * 3 + 2 is 8, so a count of 8 passes and 9 is refused.
    return declared <= characters / 4 * 3 + 2;
}

// Checks each block of both names, not just the first. A state with neither kind passes; a block
// with empty text does not, as it has no dot.
bool hasSoundComponentBlocks(const juce::XmlElement& state)
{
    for (const char* name : { "IComponent", "IEditController" })
        for (const auto* block : state.getChildWithTagNameIterator(name))
            if (! isSoundBase64Block(block->getAllSubText()))
                return false;
    return true;
}

// The component's own block inside a VST3 state.
juce::MemoryBlock componentBlock(const juce::XmlElement& state)
{
    // Stays empty when the state has no such element, so two states without one compare as equal.
    juce::MemoryBlock block;
    if (auto* component = state.getChildByName("IComponent"))
        block.fromBase64Encoding(component->getAllSubText());
    return block;
}
} // namespace

// Returns the parsed tree for inspection and leaves the raw file in bytes, because the plug-in
// takes the binary form. The checks build on each other: the read, then the header and the XML,
// then the root tag, then the base64 counts.
std::unique_ptr<juce::XmlElement> HostedPlugin::readStateFile(const juce::File& file, std::vector<char>& bytes,
                                                               juce::String& error)
{
    const auto status = Platform::readRegularFile(file.getFullPathName().toStdString(), maxStateFileBytes, bytes);
    if (status != Platform::FileReadStatus::ok)
    {
        error = "could not read state file " + file.getFullPathName() + ": " + Platform::describe(status);
        return nullptr;
    }
    // The toolkit's XML parser recurses per level and can loop for ever: what
    // reaches it must have passed our own check first.
    auto state = parseStateFile(bytes);
    if (state == nullptr || state->getTagName() != "VST3PluginState")
    {
        error = "not a readable VST3 state file: " + file.getFullPathName();
        return nullptr;
    }
    if (! hasSoundComponentBlocks(*state))
    {
        error = "a damaged plug-in block in state file " + file.getFullPathName();
        return nullptr;
    }
    return state;
}

// Hands the plug-in the very bytes that readStateFile checked, without reading the file a second
// time. If a check fails, the plug-in is not touched.
bool HostedPlugin::restoreState(const juce::File& file, juce::String& error)
{
    std::vector<char> bytes;
    const auto state = readStateFile(file, bytes, error);
    if (state == nullptr)
        return false;

    // An unchanged state can mean two things: the plug-in refused the new one, or it was in that
    // state already. The component blocks tell them apart: equal blocks count as success,
    // different ones as a refusal. If the state from before cannot be parsed, there is nothing to
    // compare and the restore counts as done.
    juce::MemoryBlock before, after;
    instance->getStateInformation(before);
    instance->setStateInformation(bytes.data(), static_cast<int>(bytes.size()));
    instance->getStateInformation(after);
    // VST3 tells the host nothing; a plug-in that refuses a state keeps the one it had.
    if (after == before)
        if (const auto previous = juce::AudioProcessor::getXmlFromBinary(before.getData(), static_cast<int>(before.getSize())))
            if (componentBlock(*state) != componentBlock(*previous))
            {
                error = "the plug-in refused the state in " + file.getFullPathName();
                return false;
            }
    return true;
}

// Decodes the whole file into buffer, which is resized to fit. sampleRate is set only on success,
// while buffer may already have its new size when decoding fails.
bool readAudioFile(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
{
    // Read whole through the safe reader: the format readers would wait on a FIFO.
    std::vector<char> bytes;
    const auto status = Platform::readRegularFile(file.getFullPathName().toStdString(), maxAudioFileBytes, bytes);
    if (status != Platform::FileReadStatus::ok)
    {
        error = "could not read audio file " + file.getFullPathName() + ": " + Platform::describe(status);
        return false;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream refers to bytes without copying them, so bytes must outlive the reader. Being
    // declared earlier, it is destroyed later.
    std::unique_ptr<juce::AudioFormatReader> reader(
        formats.createReaderFor(std::make_unique<juce::MemoryInputStream>(bytes.data(), bytes.size(), false)));
    if (reader == nullptr)
    {
        error = "could not read audio file " + file.getFullPathName();
        return false;
    }
    // Stops at half the int range, 1073741823 samples, so the cast below cannot overflow.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2 || reader->numChannels < 1)
    {
        error = "unsupported audio file " + file.getFullPathName();
        return false;
    }
    const int length = static_cast<int>(reader->lengthInSamples);
    buffer.setSize(static_cast<int>(reader->numChannels), length);
    if (! reader->read(&buffer, 0, length, 0, true, true))
    {
        error = "could not decode audio file " + file.getFullPathName();
        return false;
    }
    sampleRate = reader->sampleRate;
    return true;
}

// Writes 32-bit samples, which JUCE's WAV writer stores as floats, so values beyond full scale are
// kept and not clipped. An existing file is deleted first, because the output stream would append
// to it.
bool writeAudioFile(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                    juce::String& error)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "could not create " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    // The writer takes the stream over only if it is created. Until then the unique_ptr keeps it
    // and closes it on the failure return.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(buffer.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "could not write a WAV file with " + juce::String(buffer.getNumChannels()) + " channels";
        return false;
    }
    stream.release(); // the writer owns it now
    // The WAV header gets its final lengths when the writer is destroyed, so the file is complete
    // only once this function has returned.
    if (! writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
    {
        error = "could not write " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace TestHost
