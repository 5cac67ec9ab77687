/*
 * Drives the built VST3 bundles end to end, either in process through a HostedPlugin or by running
 * the host program as a child and checking its exit code, printed text and written files. Test
 * input comes from a fixed seed, so two renders of the same length can be compared sample by
 * sample. Saved state is opened and rebuilt by a chain of small helpers that peel the host's XML,
 * the base64 text and the plug-in's own header apart. DISPLAY and the program folder variable
 * belong to the whole process, so a test that changes one must do so before the load or child
 * process that reads it, and put it back afterwards. Tests that open an editor skip themselves
 * when DISPLAY is empty.
 */
#include "host/HostedPlugin.h"
#include "host/ScreenCapture.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>
#include <atomic>

using TestHost::HostedPlugin;

namespace
{
juce::File corvalloBundle()
{
    return juce::File(TESSARIL_CORVALLO_VST3);
}

// ASSERT macros need a function returning void, so a failed load is recorded with EXPECT and the
// null pointer still goes back to the caller. A test must therefore assert on the result before it
// uses it.
std::unique_ptr<HostedPlugin> loadCorvallo(double rate = 48000.0, int block = 512)
{
    juce::String error;
    auto plugin = HostedPlugin::load(corvalloBundle(), rate, block, error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

// White noise between -0.5 and 0.5. The generator is seeded afresh on every call and the channels
// are filled one after the other, so equal lengths give equal samples: channel 0 of testSignal(1,
// n) is channel 0 of testSignal(2, n).
juce::AudioBuffer<float> testSignal(int channels, int length)
{
    juce::AudioBuffer<float> buffer(channels, length);
    juce::Random random(7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample(ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

// The exit code stays at -1 when the program could not be started. A check for 0 then fails as it
// should, but a check for "not 0" would pass, which is why the failure tests also look for a
// message in the output.
struct CommandResult
{
    int exitCode = -1;
    juce::String output;
};

// Runs the host program to its end and collects what it prints. Standard output and standard error
// arrive in one string, so a test need not know which of the two a message went to.
CommandResult runHost(const juce::StringArray& args)
{
    juce::StringArray command { TESSARIL_HOST_EXE };
    command.addArray(args);
    juce::ChildProcess child;
    CommandResult result;
    if (! child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // The output must be read before the wait: a child that fills the pipe while nobody reads
    // would block and not finish. The read goes on until the child closes its output, so the 60
    // seconds of the next line only start after that.
    result.output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    result.exitCode = static_cast<int>(child.getExitCode());
    return result;
}
} // namespace

TEST(HostEndToEnd, FactoryAnnouncesTheProductAndItsParameterBank)
{
    auto plugin = loadCorvallo();
    ASSERT_NE(plugin, nullptr);
    const auto& d = plugin->getDescription();
    EXPECT_EQ(d.name, "Tessaril Corvallo");
    EXPECT_EQ(d.manufacturerName, "Morvane Audio");
    EXPECT_EQ(d.version, "1.1.0");
    EXPECT_EQ(d.category, "Fx|Reverb|Spatial|Surround");

    const auto params = plugin->getOwnParameters();
    // Index 0 is Slot 1 and index 511 is Slot 512, so the placeholder sits at index 512 and brings
    // the count to 513. Later tests use these indices directly, so a change to the bank moves them
    // too.
    ASSERT_EQ(params.size(), 513);
    EXPECT_EQ(params.getLast()->getName(100), "DO_NOT_USE");
    EXPECT_EQ(params.getFirst()->getName(100), "Slot 1");
    EXPECT_EQ(params[511]->getName(100), "Slot 512");

    auto& instance = plugin->getInstance();
    EXPECT_EQ(instance.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(instance.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(instance.getTotalNumInputChannels(), 2);
    EXPECT_EQ(instance.getTotalNumOutputChannels(), 2);
}

TEST(HostEndToEnd, TheRenderedSoundDoesNotDependOnTheHostsBlockSize)
{
    const int length = 24000;
    const auto input = testSignal(2, length);
    juce::AudioBuffer<float> reference;
    // 512 has to stay first in the list: its pass fills the reference that the other block sizes
    // are measured against.
    for (int block : { 512, 1, 63, 64, 441, 4096, 8192 })
    {
        auto plugin = loadCorvallo(48000.0, block);
        ASSERT_NE(plugin, nullptr);
        juce::AudioBuffer<float> output;
        juce::String error;
        TestHost::RenderSettings settings;
        settings.blockSize = block;
        // With blocks of one sample the render is cut to 6000 samples, which is 6000 blocks
        // instead of 24000.
        ASSERT_TRUE(plugin->render(input, block == 1 ? 6000 : length, settings, output, error)) << error;
        ASSERT_EQ(output.getNumChannels(), 2);
        if (block == 512)
        {
            reference = output;
            // The reverb answers: the output is neither silent nor the input.
            EXPECT_GT(reference.getRMSLevel(0, 0, length), 1.0e-3f);
            EXPECT_NE(reference.getSample(0, 1000), input.getSample(0, 1000));
            continue;
        }
        // The length comes from this output and not from the reference, because the one-sample
        // pass is shorter. It is then compared with the first 6000 samples of the reference.
        const int n = output.getNumSamples();
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE(std::isfinite(output.getSample(ch, i))) << block << " at " << i;
                worst = std::max(worst, std::abs(output.getSample(ch, i) - reference.getSample(ch, i)));
            }
        // From 64 samples up, each sample must lie within 0.0001 of the reference, about 80 dB
        // below full scale. That includes 441, which is no multiple of 64. Blocks of 1 and 63 go
        // to the level check instead, where 1 dB allows a ratio between roughly 0.89 and 1.12.
        if (block >= 64)
            EXPECT_LT(worst, 1.0e-4f) << "block " << block;
        else
        {
            // The line modulation works on the engine's chunks, so shorter
            // host blocks change its phases but not the level.
            const float level = output.getRMSLevel(0, 0, n) / reference.getRMSLevel(0, 0, n);
            EXPECT_NEAR(juce::Decibels::gainToDecibels(level), 0.0f, 1.0f) << "block " << block;
        }
    }
}

// Mono in, stereo out: after the 4800-sample bypass fade both outputs carry
// the dry input exactly.
TEST(HostEndToEnd, BypassAtOneSecondFadesToTheDryInputOver4800Samples)
{
    auto plugin = loadCorvallo();
    ASSERT_NE(plugin, nullptr);
    juce::String error;
    ASSERT_TRUE(plugin->setChannelCounts(1, 2, error)) << error;

    // With blocks of 480 the bypass at 48000 falls on a block border, after exactly 100 blocks.
    // The fade of 4800 samples takes ten more and ends at 52800, which leaves 7200 samples for the
    // exact comparison.
    const int length = 60000;
    const auto input = testSignal(1, length);
    juce::AudioBuffer<float> output;
    TestHost::RenderSettings settings;
    settings.blockSize = 480;
    settings.bypassAtSample = 48000;
    ASSERT_TRUE(plugin->render(input, length, settings, output, error)) << error;

    // Before: the rendered sound on both sides.
    EXPECT_GT(output.getRMSLevel(1, 24000, 24000), 1.0e-3f);
    EXPECT_NE(output.getSample(1, 40000), input.getSample(0, 40000));
    for (int ch = 0; ch < 2; ++ch)
    {
        // During the fade the output is a mixture with no simple expected value, so only its being
        // finite is checked.
        for (int i = 48000; i < 52800; ++i)
            ASSERT_TRUE(std::isfinite(output.getSample(ch, i))) << i;
        // Exact equality is meant here: even a gain of nearly one left over from the fade would
        // fail. Both outputs are compared with input channel 0, the only one there is.
        for (int i = 52800; i < length; ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(0, i)) << ch << " at " << i;
    }
}

TEST(HostEndToEnd, ImmersiveLayoutsUpTo16ChannelsRenderOntoTheSpeakerLayout)
{
    for (int channels : { 1, 6, 10, 12, 16 })
    {
        auto plugin = loadCorvallo();
        ASSERT_NE(plugin, nullptr);
        juce::String error;
        ASSERT_TRUE(plugin->setChannelCounts(channels, channels, error)) << channels << ": " << error;
        const auto input = testSignal(channels, 4096);
        juce::AudioBuffer<float> output;
        ASSERT_TRUE(plugin->render(input, 4096, {}, output, error)) << error;
        ASSERT_EQ(output.getNumChannels(), channels);
        // The default layout is stereo: the first output sounds, outputs past the layout stay silent.
        EXPECT_GT(output.getMagnitude(0, 0, 4096), 1.0e-3f) << channels;
        // Output 1 belongs to the stereo layout and is left out, so the check starts at 2. With
        // one channel the loop has nothing to do; with 16 it covers outputs 2 to 15, which must be
        // exactly zero and not just quiet.
        for (int ch = 2; ch < channels; ++ch)
            ASSERT_EQ(output.getMagnitude(ch, 0, 4096), 0.0f) << channels << ": " << ch;
    }
}

TEST(HostEndToEnd, StateBlockRoundTripsThroughFiles)
{
    auto plugin = loadCorvallo();
    ASSERT_NE(plugin, nullptr);
    const juce::TemporaryFile stateFile(".state");
    juce::String error;
    ASSERT_TRUE(plugin->saveState(stateFile.getFile(), error)) << error;
    juce::MemoryBlock data;
    ASSERT_TRUE(stateFile.getFile().loadFileAsData(data));
    // The file holds JUCE's binary form of XML, a short header followed by the text, so it cannot
    // be parsed as plain XML. A block without that header gives a null pointer.
    auto xml = juce::AudioProcessor::getXmlFromBinary(data.getData(), static_cast<int>(data.getSize()));
    ASSERT_NE(xml, nullptr);
    // The VST3 host wraps the component's own block in its XML.
    ASSERT_EQ(xml->getTagName(), "VST3PluginState");
    auto* component = xml->getChildByName("IComponent");
    ASSERT_NE(component, nullptr);
    juce::MemoryBlock inner;
    // JUCE's base64 text is its own variant with the size written in front, so it has to be read
    // by the counterpart of toBase64Encoding and not by a standard decoder.
    ASSERT_TRUE(inner.fromBase64Encoding(component->getAllSubText()));
    // The string is built with an explicit size, because the block is binary and a search that
    // stopped at the first zero byte could miss the tag.
    const std::string bytes(static_cast<const char*>(inner.getData()), inner.getSize());
    EXPECT_NE(bytes.find("<TessarilCorvallo_pluginstate"), std::string::npos);
    EXPECT_TRUE(plugin->restoreState(stateFile.getFile(), error)) << error;
    EXPECT_FALSE(plugin->restoreState(juce::File("/nonexistent/state.bin"), error));
}

namespace
{
// The host's state block wraps the component's own block as base64 in its XML.
juce::MemoryBlock componentState(const juce::MemoryBlock& hostBlock)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), static_cast<int>(hostBlock.getSize()));
    juce::MemoryBlock inner;
    if (xml != nullptr)
        if (auto* component = xml->getChildByName("IComponent"))
            inner.fromBase64Encoding(component->getAllSubText());
    return inner;
}

// The reverse of componentState. The bytes are wrapped without being looked at, which lets a test
// hand the plug-in a damaged block inside an intact host wrapper.
juce::MemoryBlock hostBlockWithComponentState(const juce::MemoryBlock& inner)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(inner.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    return block;
}

juce::MemoryBlock saveState(HostedPlugin& plugin)
{
    juce::MemoryBlock block;
    plugin.getInstance().getStateInformation(block);
    return block;
}
} // namespace

TEST(HostEndToEnd, SavedStateLoadsIntoANewInstanceAndSavesBackByteForByte)
{
    auto first = loadCorvallo();
    ASSERT_NE(first, nullptr);
    const auto saved = saveState(*first);
    const auto inner = componentState(saved);
    // The smallest possible frame takes nine bytes: four for the mark, four for the text length
    // and one for the closing zero. The check also keeps the reads below inside the block.
    ASSERT_GT(inner.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(inner.getData());
    EXPECT_EQ(std::string(bytes, 4), "VC2!");
    // Our block comes first; the VST3 wrapper appends its own private data after it.
    const auto textLength = static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    // The text starts at byte 8, so a text of 100 bytes has its closing zero at byte 108 and the
    // block needs at least 109 bytes. More is allowed, since the wrapper's data follows.
    ASSERT_LE(textLength + 9, inner.getSize());
    EXPECT_EQ(bytes[textLength + 8], '\0');
    // Equal lengths show that the text has no zero byte inside it; an earlier one would make
    // strlen stop short of the stored length.
    EXPECT_EQ(std::strlen(bytes + 8), textLength);
    EXPECT_NE(std::string(bytes + 8).find("<TessarilCorvallo_pluginstate><ParameterSet0>"), std::string::npos);

    auto second = loadCorvallo();
    ASSERT_NE(second, nullptr);
    second->getInstance().setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    // The whole inner block is compared, including what the wrapper appends. The outer host block
    // is not compared directly.
    EXPECT_EQ(componentState(saveState(*second)), inner);
}

TEST(HostEndToEnd, DamagedComponentStateIsIgnoredAndTheInstanceKeepsItsState)
{
    auto plugin = loadCorvallo();
    ASSERT_NE(plugin, nullptr);
    const auto before = componentState(saveState(*plugin));
    // More than 16 bytes means that half the block still holds the full eight-byte header, so the
    // truncated case gets as far as the text length. It also guarantees that byte 7, overwritten
    // below, exists.
    ASSERT_GT(before.getSize(), 16u);

    juce::MemoryBlock truncated(before.getData(), before.getSize() / 2);
    // Filled below with the low byte of each count on a little-endian machine, so 0 to 255 over
    // and over for 4096 bytes. It does not start with the mark a valid block carries.
    juce::MemoryBlock garbage;
    juce::Random random(3);
    for (int i = 0; i < 4096; ++i)
        garbage.append(&i, 1);
    juce::MemoryBlock lyingLength = before;
    // Bytes 4 to 7 hold the length with the lowest byte first, so byte 7 is the highest. Setting
    // it to 0x7f makes the length at least 2130706432, which is still positive as a signed 32-bit
    // number and so is not caught by a test for negative values.
    static_cast<unsigned char*>(lyingLength.getData())[7] = 0x7f; // claims far more text than there is
    // The same instance takes all three blocks in turn and is compared with its first state after
    // each one, so damage done by an early block cannot hide behind a later one.
    for (const auto* inner : { &truncated, &garbage, &lyingLength })
    {
        const auto block = hostBlockWithComponentState(*inner);
        plugin->getInstance().setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(componentState(saveState(*plugin)), before);
    }
}

TEST(HostEndToEnd, HostSetsAGenericParameterAndSeesThePlaceholderAsNotAutomatable)
{
    auto plugin = loadCorvallo();
    ASSERT_NE(plugin, nullptr);
    const auto params = plugin->getOwnParameters();
    ASSERT_EQ(params.size(), 513);
    EXPECT_TRUE(params[7]->isAutomatable());
    EXPECT_FALSE(params[512]->isAutomatable());

    // 0.375 is three eighths and has an exact binary form, so neither the value nor its text below
    // suffers from rounding on the way through the plug-in and back.
    params[7]->setValueNotifyingHost(0.375f);
    // One block carries the change to the processor side.
    juce::AudioBuffer<float> output;
    juce::String error;
    ASSERT_TRUE(plugin->render(testSignal(2, 512), 512, {}, output, error)) << error;
    EXPECT_FLOAT_EQ(params[7]->getValue(), 0.375f);
    // The plug-in's own text for the value it holds.
    EXPECT_EQ(params[7]->getCurrentValueAsText(), "0.375");
}

TEST(HostEndToEnd, EditorOpensInAWindowAndShowsOnScreen)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display; the test command runs this under Xvfb";
    struct Case
    {
        juce::StringArray sizeArguments;
        int width, height;
    };
    // The default window, and one the host drags larger within the limits.
    for (const auto& c : { Case { {}, 1115, 807 }, Case { { "--size", "1400x900" }, 1400, 900 } })
    {
        const juce::TemporaryFile shot(".png");
        // Each size runs in a fresh host process that opens the editor, takes the picture and
        // exits, so the second case does not start from the window the first one left.
        juce::StringArray arguments { "editor", corvalloBundle().getFullPathName(), "--seconds", "0.5",
                                      "--screenshot", shot.getFile().getFullPathName() };
        arguments.addArray(c.sizeArguments);
        const auto result = runHost(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto image = juce::ImageFileFormat::loadFrom(shot.getFile());
        ASSERT_TRUE(image.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(
            image, "host-editor-" + juce::String(c.width) + "x" + juce::String(c.height) + ".png"));
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        // The OpenGL surface covers the window with the dark frame (the bright
        // resize handle sits in the last 18 pixels of the corner)...
        for (const auto& point : { juce::Point<int>(10, 10), juce::Point<int>(c.width - 40, c.height - 40) })
            EXPECT_LT(image.getPixelAt(point.x, point.y).getBrightness(), 0.2f) << point.toString();
        // ...and has drawn it: the wordmark stands out of the frame's top left,
        // dimmed by the help overlay of a first start.
        const float ground = image.getPixelAt(10, 10).getBrightness();
        int wordmark = 0;
        for (int y = 55; y < 90; ++y)
            for (int x = 50; x < 236; ++x)
                wordmark += image.getPixelAt(x, y).getBrightness() > ground + 0.05f ? 1 : 0;
        // The searched area is 186 by 35 pixels, 6510 in all. Asking for more than 150 brighter
        // ones rules out a few stray pixels without tying the test to the exact shape of the
        // letters.
        EXPECT_GT(wordmark, 150);
    }
    // Clicks reach the bundle's own window: the help overlay's Close, then the
    // Reverb page button, and the shot shows the reverb page's panels where the
    // sources page has its list.
    {
        const juce::TemporaryFile shot(".png");
        // The order of the two clicks matters, as the overlay has to be closed before the page
        // button can be reached. Both positions are for the default window size, so no --size is
        // given here.
        const auto result = runHost({ "editor", corvalloBundle().getFullPathName(), "--seconds", "0.5", "--click",
                                      "1044,776", "--click", "433,71", "--screenshot", shot.getFile().getFullPathName() });
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto image = juce::ImageFileFormat::loadFrom(shot.getFile());
        ASSERT_TRUE(image.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(image, "host-editor-reverb-page.png"));
        // The Reverb button lit, the Sources one not.
        EXPECT_GT(image.getPixelAt(433, 86).getBrightness(), image.getPixelAt(320, 86).getBrightness() + 0.1f);
    }
    // A click needs two coordinates. With only one the command has to fail and name the option,
    // not guess the other.
    const auto badClick = runHost({ "editor", corvalloBundle().getFullPathName(), "--click", "10" });
    EXPECT_NE(badClick.exitCode, 0);
    EXPECT_TRUE(badClick.output.contains("bad value for --click")) << badClick.output;

    // Smaller than the smallest window: the host is told it did not take.
    const auto refused = runHost({ "editor", corvalloBundle().getFullPathName(), "--seconds", "0.2", "--size", "800x500" });
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.output.contains("instead of 800x500")) << refused.output;
}

// The send's fixed 500 x 300 panel through its real bundle: the frame dark,
// the gain knob's arc and the wordmark in the accent colour.
TEST(HostEndToEnd, SendEditorOpensInAWindowAndShowsOnScreen)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display; the test command runs this under Xvfb";
    // The host shoots after a fixed time: a loaded machine gets longer to draw its first frames.
    const auto wordmarkPixels = [](const juce::Image& image) {
        // Counts the pixels in the wordmark's area whose blue part is above 200 of 255. The dark
        // frame stays far below that, so the count tells a drawn panel from an empty one.
        int accent = 0;
        for (int y = 55; y < 90; ++y)
            for (int x = 50; x < 236; ++x)
                accent += image.getPixelAt(x, y).getBlue() > 200 ? 1 : 0;
        return accent;
    };
    juce::Image image;
    // Each attempt starts a new host process with a longer wait, and the loop ends with the first
    // picture that shows the wordmark. A fast machine needs half a second; only a slow one goes on
    // to 2 and then 6.
    for (const char* seconds : { "0.5", "2", "6" })
    {
        const juce::TemporaryFile shot(".png");
        const auto result = runHost({ "editor", juce::File(TESSARIL_PELLIS_VST3).getFullPathName(), "--seconds", seconds,
                                      "--screenshot", shot.getFile().getFullPathName() });
        ASSERT_EQ(result.exitCode, 0) << result.output;
        image = juce::ImageFileFormat::loadFrom(shot.getFile());
        ASSERT_TRUE(image.isValid());
        // Too few pixels is no failure yet. The last picture stays in the outer variable, and the
        // checks after the loop decide on that one.
        if (wordmarkPixels(image) > 50)
            break;
    }
    EXPECT_TRUE(DisplayTesting::saveArtifact(image, "host-send-editor.png"));
    EXPECT_EQ(image.getWidth(), 500);
    EXPECT_EQ(image.getHeight(), 300);
    EXPECT_GT(wordmarkPixels(image), 50) << "the wordmark";
    for (const auto& point : { juce::Point<int>(10, 150), juce::Point<int>(250, 280), juce::Point<int>(450, 110) })
        EXPECT_LT(image.getPixelAt(point.x, point.y).getBrightness(), 0.25f) << point.toString();
}

// A host without a display (offline renders, render servers) must not need
// one: the bundles may reach the X server only once an editor opens. The
// display named here is a listener of the test's own that counts who calls.
TEST(HostEndToEnd, LoadingAndRenderingOpenNoDisplay)
{
    juce::StreamingSocket listener;
    int displayNumber = -1;
    // An X client reaches display N over TCP at port 6000 + N, so display 100 means port 6100. The
    // search takes the first port that is free and stays clear of the low numbers that real
    // displays use.
    for (int n = 100; n < 400 && displayNumber < 0; ++n)
        if (listener.createListener(6000 + n, "127.0.0.1"))
            displayNumber = n;
    ASSERT_GE(displayNumber, 0) << "no free port for the listener";

    std::atomic<int> calls { 0 };
    std::atomic<bool> stop { false };
    // Counts connections while the main thread waits for the child processes. The wait ends every
    // 50 ms even without a caller, so the thread notices the stop flag soon after it is set.
    std::thread counter([&] {
        while (! stop)
        {
            if (listener.waitUntilReady(true, 50) != 1)
                continue;
            // Closed at once, so a caller gives up instead of waiting for a reply.
            if (std::unique_ptr<juce::StreamingSocket> caller { listener.waitForNextConnection() })
                ++calls;
        }
    });

    // The child processes inherit the variable, so it has to be changed before the first one
    // starts. A host name in front of the colon makes the X library connect over TCP, where the
    // listener is, and not through a local socket.
    const auto previous = juce::SystemStats::getEnvironmentVariable("DISPLAY", {});
    ::setenv("DISPLAY", ("127.0.0.1:" + juce::String(displayNumber)).toRawUTF8(), 1);
    for (const auto& bundle : { corvalloBundle(), juce::File(TESSARIL_PELLIS_VST3) })
    {
        const juce::TemporaryFile out(".wav");
        const auto render = runHost({ "render", bundle.getFullPathName(), "--noise", "0.5", "--out",
                                      out.getFile().getFullPathName(), "--tail", "0" });
        // These checks are EXPECT and not ASSERT on purpose: an early return would skip both the
        // restoring of DISPLAY and the join, and destroying a thread that was not joined ends the
        // whole program.
        EXPECT_EQ(render.exitCode, 0) << render.output;
        EXPECT_EQ(calls.load(), 0) << bundle.getFileName() << " opened the display";
    }
    if (previous.isEmpty())
        ::unsetenv("DISPLAY");
    else
        ::setenv("DISPLAY", previous.toRawUTF8(), 1);
    // The flag must be set before the join, as the thread's loop has no other way to end.
    stop = true;
    counter.join();
}

TEST(HostEndToEnd, HostAutomationMovesParametersAtTheirSamples)
{
    auto plugin = loadCorvallo();
    ASSERT_NE(plugin, nullptr);
    TestHost::RenderSettings settings;
    // Each change is a sample position, a parameter index and a value. The list is deliberately
    // out of order, with sample 1000 ahead of sample 0, so the render must not rely on sorted
    // input.
    settings.changes = { { 1000, 7, 0.25f }, { 0, 3, 0.5f } };
    settings.sweptParameters = { 9 };
    juce::AudioBuffer<float> output;
    juce::String error;
    ASSERT_TRUE(plugin->render(testSignal(2, 4800), 4800, settings, output, error)) << error;
    const auto params = plugin->getOwnParameters();
    EXPECT_FLOAT_EQ(params[7]->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(params[3]->getValue(), 0.5f);
    // The end value of a sweep is not fixed here, only that the parameter has moved away from
    // zero.
    EXPECT_NE(params[9]->getValue(), 0.0f);

    // The bank ends at index 512, so 600 does not exist. The render has to refuse it and name the
    // index in its error instead of dropping the change silently.
    settings.changes = { { 0, 600, 0.5f } };
    EXPECT_FALSE(plugin->render(testSignal(2, 480), 480, settings, output, error));
    EXPECT_TRUE(error.contains("no parameter 600"));
}

// A hostile host: random block sizes, rates, bypass, parameter values, denormal
// and full-scale input, and state saved from another thread during playback.
TEST(HostEndToEnd, StressThroughTheHostStaysFiniteAndTheFinalStateRestores)
{
    for (auto layout : { std::make_pair(2, 2), std::make_pair(1, 2), std::make_pair(16, 16) })
    {
        auto plugin = loadCorvallo(48000.0, 8192);
        ASSERT_NE(plugin, nullptr);
        juce::String error;
        ASSERT_TRUE(plugin->setChannelCounts(layout.first, layout.second, error)) << error;
        TestHost::StressSettings settings;
        settings.seconds = 1.0;
        // Gives each layout its own seed, the same on every run: 64 for 2:2, 33 for 1:2 and 512
        // for 16:16. A failure can then be repeated with the same random choices.
        settings.seed = static_cast<unsigned>(layout.first * 31 + layout.second);
        TestHost::StressReport report;
        EXPECT_TRUE(plugin->stress(settings, report, error)) << error;
        std::cout << layout.first << ":" << layout.second << " " << report.blocks << " blocks, "
                  << report.parameterMoves << " parameter moves, " << report.stateSaves << " state saves" << std::endl;
        // At least one whole round of 64 blocks (a sanitizer build may manage no more in a second).
        EXPECT_GE(report.blocks, 64);
        EXPECT_GT(report.stateSaves, 0);
        EXPECT_GT(report.parameterMoves, 0);
    }
}

// The same with the editor open, closed and reopened as the audio runs.
TEST(HostEndToEnd, StressWithTheEditorOpenedAndClosedDuringPlayback)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display; the test command runs this under Xvfb";
    TestHost::initialiseX11();
    auto plugin = loadCorvallo(48000.0, 8192);
    ASSERT_NE(plugin, nullptr);
    juce::String error;
    TestHost::StressSettings settings;
    settings.seconds = 2.0;
    settings.editor = true;
    // Two seconds hold about five periods of 0.4 seconds. The check below asks for only two
    // openings, so a slow machine still passes while the editor has been reopened at least once.
    settings.editorReopenSeconds = 0.4;
    TestHost::StressReport report;
    EXPECT_TRUE(plugin->stress(settings, report, error)) << error;
    std::cout << "with the editor: " << report.blocks << " blocks, " << report.editorOpens << " editor opens"
              << std::endl;
    EXPECT_GE(report.editorOpens, 2);
    EXPECT_GE(report.blocks, 64);
}

TEST(HostEndToEnd, CommandLineRendersAndFailsClearly)
{
    const auto info = runHost({ "info", corvalloBundle().getFullPathName() });
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_TRUE(info.output.contains("Tessaril Corvallo"));
    EXPECT_TRUE(info.output.contains("parameters: 513"));
    EXPECT_TRUE(info.output.contains("last parameter: \"DO_NOT_USE\""));

    const juce::TemporaryFile out(".wav");
    // A tenth of a second at 44100 Hz is 4410 samples, and --tail 0 adds nothing to them. Blocks
    // of 100 do not divide that evenly: 44 full ones leave 10 samples over, which must still reach
    // the file.
    const auto render = runHost({ "render", corvalloBundle().getFullPathName(), "--impulse", "0.1", "--out",
                                  out.getFile().getFullPathName(), "--rate", "44100", "--block", "100", "--tail", "0" });
    ASSERT_EQ(render.exitCode, 0) << render.output;
    juce::AudioBuffer<float> rendered;
    double rate = 0.0;
    juce::String error;
    ASSERT_TRUE(TestHost::readAudioFile(out.getFile(), rendered, rate, error)) << error;
    EXPECT_EQ(rate, 44100.0);
    EXPECT_EQ(rendered.getNumSamples(), 4410);
    EXPECT_GT(rendered.getMagnitude(0, 0, 4410), 1.0e-3f);
    for (int i = 0; i < 4410; ++i)
        ASSERT_TRUE(std::isfinite(rendered.getSample(0, i))) << i;

    // A state handed over in the middle of a render: the output sounds to its end.
    const juce::TemporaryFile state(".state");
    // This run only serves to produce a state file for the next one. Its audio goes to the same
    // output file, which the next render replaces.
    const auto saved = runHost({ "render", corvalloBundle().getFullPathName(), "--noise", "0.1", "--out",
                                 out.getFile().getFullPathName(), "--state-out", state.getFile().getFullPathName() });
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    const auto during = runHost({ "render", corvalloBundle().getFullPathName(), "--noise", "1", "--out",
                                  out.getFile().getFullPathName(), "--state-at",
                                  state.getFile().getFullPathName() + "@0.25", "--tail", "0" });
    ASSERT_EQ(during.exitCode, 0) << during.output;
    ASSERT_TRUE(TestHost::readAudioFile(out.getFile(), rendered, rate, error)) << error;
    // Only the last 2400 samples are measured, well after the state arrives at a quarter of a
    // second, so a plug-in that went silent on the restore cannot pass on its earlier sound.
    EXPECT_GT(rendered.getMagnitude(0, rendered.getNumSamples() - 2400, 2400), 1.0e-3f);

    // One faulty command line and the words its output must contain. The exit code alone would not
    // do, since it is also non-zero when the program crashes or does not start.
    struct Failure
    {
        juce::StringArray args;
        const char* message;
    };
    const juce::TemporaryFile unreadable(".wav");
    // The file exists and can be opened, so the case reaches the audio reader and does not end at
    // a missing file.
    unreadable.getFile().replaceWithText("not audio");
    // The channel cases fail at different stages: 0:2 is no usable count, 70:70 is above the limit
    // of 16, and 13:2 is within the limit but turned down as a layout. Each message has to stay
    // distinct for the cases to mean anything.
    const Failure failures[] = {
        { { "info", "/nonexistent/Missing.vst3" }, "not found" },
        { { "render", corvalloBundle().getFullPathName(), "--in", unreadable.getFile().getFullPathName(), "--out",
            out.getFile().getFullPathName() }, "could not read audio file" },
        { { "render", corvalloBundle().getFullPathName(), "--noise", "0.1", "--out", out.getFile().getFullPathName(),
            "--channels", "0:2" }, "channel counts" },
        { { "render", corvalloBundle().getFullPathName(), "--noise", "0.1", "--out", out.getFile().getFullPathName(),
            "--channels", "70:70" }, "at most 16 channels" },
        { { "render", corvalloBundle().getFullPathName(), "--noise", "0.1", "--out", out.getFile().getFullPathName(),
            "--channels", "13:2" }, "refused the layout" },
        { { "render", corvalloBundle().getFullPathName(), "--out", out.getFile().getFullPathName() }, "exactly one of" },
        { { "render", corvalloBundle().getFullPathName(), "--noise", "x", "--out", out.getFile().getFullPathName() },
          "bad value" },
        { { "frobnicate", corvalloBundle().getFullPathName() }, "unknown command" },
        { { "render", corvalloBundle().getFullPathName(), "--noise", "0.1", "--out", out.getFile().getFullPathName(),
            "--set", "7=2" }, "VALUE in 0..1" },
        { { "render", corvalloBundle().getFullPathName(), "--noise", "0.1", "--out", out.getFile().getFullPathName(),
            "--set-at", "7=0.5" }, "@SECONDS" },
        { { "editor", corvalloBundle().getFullPathName(), "--size", "0x300" }, "bad value for --size" },
        { { "editor", corvalloBundle().getFullPathName(), "--size", "640" }, "bad value for --size" },
        { { "editor", corvalloBundle().getFullPathName(), "--size", "-5x300" }, "bad value for --size" },
        { { "render", corvalloBundle().getFullPathName(), "--noise", "0.1", "--out", out.getFile().getFullPathName(),
            "--state-at", "some.state" }, "FILE@SECONDS" },
        { { "render", corvalloBundle().getFullPathName(), "--noise", "0.1", "--out", out.getFile().getFullPathName(),
            "--state-at", "/nonexistent/some.state@0.05" }, "could not read state file" },
    };
    for (const auto& f : failures)
    {
        const auto result = runHost(f.args);
        EXPECT_NE(result.exitCode, 0) << f.args.joinIntoString(" ");
        EXPECT_TRUE(result.output.contains(f.message)) << f.args.joinIntoString(" ") << "\n" << result.output;
    }
}

namespace
{
// The program folder a user gets from the set-up command: factory presets and
// speaker layouts, in a temporary folder the test owns.
struct FactoryProgramFolder
{
    FactoryProgramFolder()
    {
        const juce::File resources(TESSARIL_RESOURCES_DIR);
        const auto common = folder.getFile().getChildFile("Common Files/Morvane Audio");
        const std::pair<const char*, const char*> copies[] = {
            { "speaker-setups", "Common/Speaker Setups" },
            { "reverb-presets/Factory Presets", "Tessaril/Presets/Factory Presets" },
        };
        for (const auto& [from, to] : copies)
        {
            const auto target = common.getChildFile(to);
            target.createDirectory();
            // Only XML files directly in the source folder are copied; subfolders are left out.
            // Creating the target first also creates its missing parent folders.
            for (const auto& file : resources.getChildFile(from).findChildFiles(juce::File::findFiles, false, "*.xml"))
                file.copyFileTo(target.getChildFile(file.getFileName()));
        }
        previous = juce::SystemStats::getEnvironmentVariable("TESSARIL_PROGRAM_FOLDER", {});
        ::setenv("TESSARIL_PROGRAM_FOLDER", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }
    // The contents have to be removed here, because the temporary file member is destroyed
    // afterwards and can itself delete only a single file or an empty folder.
    ~FactoryProgramFolder()
    {
        ::setenv("TESSARIL_PROGRAM_FOLDER", previous.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }

    juce::TemporaryFile folder;
    juce::String previous;
};

// The plug-in's own state element inside a host block, and back.
std::unique_ptr<juce::XmlElement> pluginStateXml(const juce::MemoryBlock& hostBlock)
{
    const auto inner = componentState(hostBlock);
    if (inner.getSize() < 9)
        return nullptr;
    const auto* bytes = static_cast<const char*>(inner.getData());
    // The stored length is capped by what really follows the header: with 300 bytes and a claimed
    // length of 1000, 292 are used. Stopping at the first zero byte then keeps the data the
    // wrapper appends out of the XML.
    const auto length = std::min<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4), inner.getSize() - 8);
    return juce::parseXML(juce::String::fromUTF8(bytes + 8, static_cast<int>(strnlen(bytes + 8, length))));
}

// Writes the same header, text and closing zero that pluginStateXml reads. The wrapper's appended
// data is not put back, so the result is not byte for byte what the plug-in saved.
juce::MemoryBlock hostBlockWithPluginState(const juce::XmlElement& state)
{
    juce::MemoryBlock inner;
    juce::AudioProcessor::copyXmlToBinary(state, inner);
    return hostBlockWithComponentState(inner);
}

// Longest run of samples that are exactly zero on every channel.
int longestSilence(const juce::AudioBuffer<float>& buffer, int from)
{
    int longest = 0, run = 0;
    for (int i = from; i < buffer.getNumSamples(); ++i)
    {
        bool silent = true;
        for (int ch = 0; ch < buffer.getNumChannels() && silent; ++ch)
            silent = buffer.getSample(ch, i) == 0.0f;
        run = silent ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}
} // namespace

TEST(HostEndToEnd, StatesRestoredWhileBlocksRunKeepTheOutputSounding)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> states;
    // Runs parallel to the list of states: entry k is the number of output channels for state k,
    // so the two must be extended together.
    std::vector<int> outputsOf;
    {
        auto plain = loadCorvallo();
        ASSERT_NE(plain, nullptr);
        states.emplace_back("default", saveState(*plain));
        outputsOf.push_back(2);
    }

    // Created only after the plain state was saved, so that one comes from the plug-in's own
    // defaults. It has to stay until the end of the test, because the renders below load new
    // instances that look for presets and layouts there.
    const FactoryProgramFolder program;
    auto factory = loadCorvallo();
    ASSERT_NE(factory, nullptr);
    // With the factory presets the default preset is the 64-line hall.
    const auto sixtyFour = saveState(*factory);
    states.emplace_back("64-line preset", sixtyFour);
    outputsOf.push_back(2);
    auto xml = pluginStateXml(sixtyFour);
    ASSERT_NE(xml, nullptr);
    // Makes sure that the factory preset was really picked up. Without this check a wrong folder
    // would leave the later cases running on the built-in default.
    ASSERT_TRUE(xml->toString().contains("Large Nice"));

    {
        // Three sources of two objects on the two inputs.
        auto scene = std::make_unique<juce::XmlElement>(*xml);
        auto* shared = scene->getChildElement(0);
        ASSERT_NE(shared, nullptr);
        // The items are collected first and copied afterwards. Adding children while walking over
        // them would bring the copies into the same walk.
        std::vector<juce::XmlElement*> firstSource;
        for (auto* item : shared->getChildWithTagNameIterator("SourcesModel"))
        {
            if (item->getStringAttribute("Spc0") == "numSources")
                item->setAttribute("value", 3);
            else if (item->getStringAttribute("Spc0") == "0")
                firstSource.push_back(item);
        }
        ASSERT_FALSE(firstSource.empty());
        for (int source : { 1, 2 })
            for (auto* item : firstSource)
            {
                // The parent takes ownership of the copy and deletes it later, so the plain new
                // needs no matching delete. Only the source index changes; the other attributes
                // stay those of source 0.
                auto* copy = new juce::XmlElement(*item);
                copy->setAttribute("Spc0", source);
                shared->addChildElement(copy);
            }
        states.emplace_back("scene with sources", hostBlockWithPluginState(*scene));
        outputsOf.push_back(2);
    }
    {
        auto immersive = std::make_unique<juce::XmlElement>(*xml);
        bool found = false;
        for (auto* item : immersive->getChildElement(0)->getChildWithTagNameIterator("SpeakerLayout"))
            if (item->getStringAttribute("Spc0") == "presetPath")
            {
                // The layout is chosen by its file name, which is found in the folder set up
                // above. It has 7 + 1 + 4 = 12 speakers, hence the 12 outputs below.
                item->setAttribute("value", "09 - 7.1.4.xml");
                found = true;
            }
        ASSERT_TRUE(found);
        states.emplace_back("7.1.4", hostBlockWithPluginState(*immersive));
        outputsOf.push_back(12);
    }

    const double rate = 48000.0;
    const int length = static_cast<int>(2.5 * rate);
    const auto input = testSignal(2, length);
    // The seed is fixed, so the restore positions are scattered but come out the same on the next
    // run with the same standard library. The message built below names them for a failing case.
    std::mt19937 random(20261231);
    for (size_t k = 0; k < states.size(); ++k)
        for (int round = 0; round < 3; ++round)
        {
            auto plugin = loadCorvallo(rate, 512);
            ASSERT_NE(plugin, nullptr);
            juce::String error;
            ASSERT_TRUE(plugin->setChannelCounts(2, outputsOf[k], error)) << error;
            TestHost::RenderSettings settings;
            settings.sampleRate = rate;
            // One restore in the first half, a second one (the same state again) soon after.
            const auto first = std::uniform_int_distribution<juce::int64>(0, length / 2)(random);
            // At 48000 Hz the first restore falls within 0 to 60000 and the second at most 24000
            // samples later, so by 84000 at the latest. Of the 120000 samples at least 36000 are
            // left, and the level check at the end uses the last 12000.
            const auto second = first + std::uniform_int_distribution<juce::int64>(0, static_cast<juce::int64>(rate / 2))(random);
            settings.states.push_back({ first, states[k].second });
            settings.states.push_back({ second, states[k].second });
            juce::AudioBuffer<float> output;
            ASSERT_TRUE(plugin->render(input, length, settings, output, error)) << error;

            const auto what = states[k].first + ", restores at " + juce::String(first) + " and " + juce::String(second);
            // Offline the audio waits for a state instead of racing past it: no gap at all, and sound to the end.
            EXPECT_LT(longestSilence(output, static_cast<int>(rate / 100)), static_cast<int>(rate / 20)) << what;
            float end = 0.0f;
            // The loudest channel decides, because a layout may leave some of its outputs quiet.
            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                end = std::max(end, output.getRMSLevel(ch, length - static_cast<int>(rate / 4), static_cast<int>(rate / 4)));
            EXPECT_GT(end, 1.0e-3f) << what;
        }
}

// A state the host restores before an offline render is in the render's very
// first block: the plug-in applies it on its own message thread, and offline
// the audio waits for that. Against a render that started only once the
// plug-in had long applied it.
TEST(HostEndToEnd, AStateRestoredBeforeAnOfflineRenderIsInItsFirstBlock)
{
    auto plain = loadCorvallo();
    ASSERT_NE(plain, nullptr);
    auto xml = pluginStateXml(saveState(*plain));
    ASSERT_NE(xml, nullptr);
    // Three sources of two objects on the two inputs.
    auto* shared = xml->getChildElement(0);
    ASSERT_NE(shared, nullptr);
    std::vector<juce::XmlElement*> firstSource;
    for (auto* item : shared->getChildWithTagNameIterator("SourcesModel"))
    {
        if (item->getStringAttribute("Spc0") == "numSources")
            item->setAttribute("value", 3);
        else if (item->getStringAttribute("Spc0") == "0")
            firstSource.push_back(item);
    }
    ASSERT_FALSE(firstSource.empty());
    for (int source : { 1, 2 })
        for (auto* item : firstSource)
        {
            auto* copy = new juce::XmlElement(*item);
            copy->setAttribute("Spc0", source);
            shared->addChildElement(copy);
        }
    const juce::TemporaryFile stateFile(".state");
    const auto block = hostBlockWithPluginState(*xml);
    ASSERT_TRUE(stateFile.getFile().replaceWithData(block.getData(), block.getSize()));

    const int length = 2048;
    const auto input = testSignal(2, length);
    // Loads a new instance for every render, so no sound or state carries over from the one
    // before. A failed load returns an empty buffer, which the length checks below turn into a
    // failure.
    auto render = [&](bool waitFirst) {
        juce::AudioBuffer<float> output;
        auto plugin = loadCorvallo(48000.0, 512);
        EXPECT_NE(plugin, nullptr);
        if (plugin == nullptr)
            return output;
        juce::String error;
        EXPECT_TRUE(plugin->restoreState(stateFile.getFile(), error)) << error;
        // The pause gives the plug-in a full second to apply the state before the audio starts.
        // Only the reference run takes it; the others render at once and must still produce the
        // same samples.
        if (waitFirst)
            juce::Thread::sleep(1000);
        TestHost::RenderSettings settings;
        EXPECT_TRUE(plugin->render(input, length, settings, output, error)) << error;
        return output;
    };
    const auto reference = render(true);
    ASSERT_EQ(reference.getNumSamples(), length);
    // A race between the state and the first block might be won by luck once, so the render is
    // repeated eight times and each result must match the reference exactly.
    for (int round = 0; round < 8; ++round)
    {
        const auto output = render(false);
        ASSERT_EQ(output.getNumSamples(), length);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(output.getSample(ch, i), reference.getSample(ch, i))
                    << "round " << round << ", channel " << ch << " at " << i;
    }
}

// The bundle bench's scenes: each saved state restores through the bundle
// and sounds, and the command reports its figures.
TEST(HostEndToEnd, BenchCommandTimesEachSavedScene)
{
    const FactoryProgramFolder program;
    // Each scene comes with its input and output channel counts: 7.1.4 needs 12 outputs and 9.1.6
    // needs 16, while the binaural scene folds down to 2.
    const std::pair<const char*, const char*> scenes[] = {
        { "default", "2:2" },
        { "16-sources-binaural-7.1.4", "16:2" },
        { "16-sources-7.1.4", "16:12" },
        { "16-sources-of-16-objects-9.1.6", "16:16" },
    };
    for (const auto& [name, channels] : scenes)
    {
        const auto state = juce::File(TESSARIL_HOST_FIXTURES).getChildFile("bench").getChildFile(juce::String(name) + ".state");
        ASSERT_TRUE(state.existsAsFile()) << state.getFullPathName();
        const auto result = runHost({ "bench", corvalloBundle().getFullPathName(), "--state-in", state.getFullPathName(),
                                      "--channels", channels, "--seconds", "0.2", "--warm-up", "0.5" });
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.output;
        EXPECT_TRUE(result.output.contains("% of a core")) << result.output;
        // The peak is read from the printed report, so the words "output peak " followed by the
        // number are part of what this test depends on. It shows that the timed scene made sound,
        // as timing silence would say little.
        const auto peak = result.output.fromLastOccurrenceOf("output peak ", false, false).getFloatValue();
        EXPECT_GT(peak, 1.0e-3f) << name << ": " << result.output;
    }
    const auto silentWarmUp = runHost({ "bench", corvalloBundle().getFullPathName(), "--seconds", "0" });
    EXPECT_NE(silentWarmUp.exitCode, 0);
    EXPECT_TRUE(silentWarmUp.output.contains("must be positive")) << silentWarmUp.output;
}

// What the user hears first: the host's left channel comes out of the left
// speaker and the right one out of the right, through `tessaril-host render`,
// with the factory stereo layout installed and with the built-in one.
TEST(HostEndToEnd, TheLeftInputSoundsOnTheLeftSpeakerAndTheRightOnTheRight)
{
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder.
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tessaril-sides-" + juce::String(::getpid()));
    const auto setups = folder.getChildFile("Common Files/Morvane Audio/Common/Speaker Setups");
    const char* previous = std::getenv("TESSARIL_PROGRAM_FOLDER");
    // The value is copied at once, because changing the variable may invalidate the text the
    // pointer refers to. Afterwards the pointer only tells whether the variable was set at all.
    const std::string restore = previous != nullptr ? previous : "";
    ::setenv("TESSARIL_PROGRAM_FOLDER", folder.getFullPathName().toRawUTF8(), 1);
    for (const bool installed : { true, false })
    {
        SCOPED_TRACE(installed ? "factory layout installed" : "built-in layout");
        // Cleared before each pass, or the layout copied for the first one would still be there
        // when the built-in layout is meant to be used.
        folder.deleteRecursively();
        ASSERT_TRUE(setups.createDirectory());
        if (installed)
        {
            ASSERT_TRUE(juce::File(TESSARIL_RESOURCES_DIR)
                            .getChildFile("speaker-setups/02 - Stereo.xml")
                            .copyFileTo(setups.getChildFile("02 - Stereo.xml")));
        }
        for (const int side : { 0, 1 })
        {
            SCOPED_TRACE(side == 0 ? "left input" : "right input");
            auto input = testSignal(2, 48000);
            // Silences the other channel, so whatever comes out on either side stems from the one
            // input under test.
            input.clear(1 - side, 0, input.getNumSamples());
            const juce::TemporaryFile in(".wav"), out(".wav");
            juce::String error;
            ASSERT_TRUE(TestHost::writeAudioFile(in.getFile(), input, 48000.0, error)) << error;
            const auto render = runHost({ "render", corvalloBundle().getFullPathName(), "--in", in.getFile().getFullPathName(),
                                          "--out", out.getFile().getFullPathName(), "--rate", "48000", "--tail", "0" });
            ASSERT_EQ(render.exitCode, 0) << render.output;
            juce::AudioBuffer<float> rendered;
            double rate = 0.0;
            ASSERT_TRUE(TestHost::readAudioFile(out.getFile(), rendered, rate, error)) << error;
            ASSERT_EQ(rendered.getNumChannels(), 2);
            const float near = rendered.getRMSLevel(side, 0, rendered.getNumSamples());
            const float far = rendered.getRMSLevel(1 - side, 0, rendered.getNumSamples());
            // 4 dB means the near side must be about 1.6 times as strong as the far one, since the
            // reverb also reaches the other speaker. If both sides were silent the quotient would
            // be no number, and the check fails then too.
            EXPECT_GT(juce::Decibels::gainToDecibels(near / far), 4.0f) << "near " << near << " far " << far;
        }
    }
    folder.deleteRecursively();
    // A variable that was not set before is removed again and not left empty, because the two can
    // mean different things to the program that reads it.
    if (previous != nullptr)
        ::setenv("TESSARIL_PROGRAM_FOLDER", restore.c_str(), 1);
    else
        ::unsetenv("TESSARIL_PROGRAM_FOLDER");
}
