// Hostile and unlucky input through the real bundles: crafted project states,
// special files in the program folder, hostile outer state files, dense
// speaker layouts; and what the host learns of the tail.
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using TestHost::HostedPlugin;

namespace
{
juce::File fixture(const char* name)
{
    return juce::File(TESSARIL_HOST_FIXTURES).getChildFile(name);
}

struct Bundle
{
    const char* name;
    const char* path;
};

const Bundle bundles[] = { { "Corvallo", TESSARIL_CORVALLO_VST3 }, { "Pellis", TESSARIL_PELLIS_VST3 } };

juce::AudioBuffer<float> noise(int channels, int length)
{
    juce::AudioBuffer<float> buffer(channels, length);
    juce::Random random(11);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample(ch, i, 0.5f * (random.nextFloat() - 0.5f));
    return buffer;
}

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}

struct CommandResult
{
    int exitCode = -1;
    bool finished = false;
    juce::String output;
};

CommandResult runHost(const juce::StringArray& args, int timeoutMs = 60000)
{
    juce::StringArray command { TESSARIL_HOST_EXE };
    command.addArray(args);
    juce::ChildProcess child;
    CommandResult result;
    if (! child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // Read on another thread, so a child that hangs is found out instead of hanging the test.
    std::thread reader([&] { result.output = child.readAllProcessOutput(); });
    result.finished = child.waitForProcessToFinish(timeoutMs);
    if (! result.finished)
        child.kill();
    reader.join();
    result.exitCode = result.finished ? static_cast<int>(child.getExitCode()) : -1;
    return result;
}

// Every test gets a program folder and a home of its own (the bundles read
// their layouts, presets and settings there), and gives them back after.
class HostileInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.deleteRecursively();
        ASSERT_TRUE(programFolder().createDirectory());
        ASSERT_TRUE(home().createDirectory());
        remember("TESSARIL_PROGRAM_FOLDER", programFolder());
        remember("HOME", home());
    }

    void TearDown() override
    {
        for (const auto& [name, value] : previous)
            if (value.has_value())
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        root.deleteRecursively();
    }

    juce::File programFolder() const { return root.getChildFile("program"); }
    juce::File home() const { return root.getChildFile("home"); }
    juce::File makerFolder(const char* sub) const
    {
        return programFolder().getChildFile("Common Files/Morvane Audio").getChildFile(sub);
    }

    const juce::File root { juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("tessaril-hostile-" + juce::String(::getpid())) };

private:
    void remember(const std::string& name, const juce::File& value)
    {
        const char* old = std::getenv(name.c_str());
        previous.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.getFullPathName().toRawUTF8(), 1);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> previous;
};
} // namespace

// A valid main-plug-in state whose JUCE private-data trailer declares more
// bytes than the block holds (or a size that wraps an int): JUCE 7.0.5's
// wrapper read outside the block. Both bundles now restore it to a working
// instance; the main plug-in takes its own block from it.
TEST_F(HostileInput, CraftedPrivateDataTrailerRestoresToAWorkingInstanceInBothBundles)
{
    for (const char* name : { "inner-trailer-size-huge.state", "inner-trailer-size-wrap-int.state" })
        for (const auto& bundle : bundles)
        {
            SCOPED_TRACE(juce::String(bundle.name) + " " + name);
            juce::String error;
            auto plugin = HostedPlugin::load(juce::File(bundle.path), 48000.0, 512, error);
            ASSERT_NE(plugin, nullptr) << error;
            // The main plug-in's block is its own; the send refuses it as foreign.
            const bool own = juce::String(bundle.name) == "Corvallo";
            EXPECT_EQ(plugin->restoreState(fixture(name), error), own) << error;

            // The plug-in applies a state on its own message thread and fades
            // around it: keep rendering until it sounds (or give up after 2 s).
            float level = 0.0f;
            for (int tries = 0; tries < (own ? 20 : 1) && level <= 1.0e-3f; ++tries)
            {
                juce::AudioBuffer<float> output;
                ASSERT_TRUE(plugin->render(noise(2, 9600), 9600, {}, output, error)) << error;
                ASSERT_TRUE(allFinite(output));
                level = output.getRMSLevel(0, 4800, 4800);
                if (level <= 1.0e-3f)
                    juce::Thread::sleep(100);
            }
            if (own)
            {
                EXPECT_GT(level, 1.0e-3f);
            }

            // And it still saves a state that a new instance takes back.
            const juce::TemporaryFile saved(".state");
            ASSERT_TRUE(plugin->saveState(saved.getFile(), error)) << error;
            auto again = HostedPlugin::load(juce::File(bundle.path), 48000.0, 512, error);
            ASSERT_NE(again, nullptr) << error;
            EXPECT_TRUE(again->restoreState(saved.getFile(), error)) << error;
        }
}

namespace
{
const char* const stereoLayout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<morvaneAudioSpeakerConfig numChannels=\"2\" grid=\"0\">\n"
                                 "  <C0 name=\"L\" azimuth=\"-30.0\" elevation=\"0.0\" active=\"1\"/>\n"
                                 "  <C1 name=\"R\" azimuth=\"30.0\" elevation=\"0.0\" active=\"1\"/>\n"
                                 "</morvaneAudioSpeakerConfig>\n";

enum class Special
{
    fifo,
    linkToDevZero
};

void makeSpecial(const juce::File& file, Special kind)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    file.deleteFile();
    if (kind == Special::fifo)
        ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
    else
        ASSERT_EQ(::symlink("/dev/zero", file.getFullPathName().toRawUTF8()), 0);
}

// The main plug-in's state with `from` replaced by `to` in its own text.
juce::MemoryBlock editedComponentText(const juce::MemoryBlock& hostBlock, const juce::String& from,
                                      const juce::String& to)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), static_cast<int>(hostBlock.getSize()));
    auto* component = xml != nullptr ? xml->getChildByName("IComponent") : nullptr;
    if (component == nullptr)
        return {};
    juce::MemoryBlock inner;
    inner.fromBase64Encoding(component->getAllSubText());
    const auto* bytes = static_cast<const char*>(inner.getData());
    const auto length = static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (inner.getSize() < length + 9)
        return {};
    const auto text = juce::String::fromUTF8(bytes + 8, static_cast<int>(length)).replace(from, to);
    const char* utf8 = text.toRawUTF8();
    const auto newLength = std::strlen(utf8);

    juce::MemoryBlock edited;
    {
        juce::MemoryOutputStream out(edited, false);
        out.writeInt(0x21324356);
        out.writeInt(static_cast<int>(newLength));
        out.write(utf8, newLength);
        out.writeByte(0);
        out.write(bytes + length + 9, inner.getSize() - length - 9); // the wrapper's trailer
    }
    component->deleteAllTextElements();
    component->addTextElement(edited.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}
} // namespace

// FIFOs and links to /dev/zero report size 0: the size check let them through,
// then reading waited for a writer for ever or read until memory ran out.
// Now `info` and `render` finish with the built-in defaults.
TEST_F(HostileInput, SpecialFilesAsDefaultLayoutOrPresetNeitherBlockNorExhaustMemory)
{
    const auto layouts = makerFolder("Common/Speaker Setups");
    const auto presets = makerFolder("Tessaril/Presets/Factory Presets");
    struct Case
    {
        const char* what;
        juce::File file;
        Special kind;
    };
    const Case cases[] = {
        { "FIFO as the default layout", layouts.getChildFile("02 - Stereo.xml"), Special::fifo },
        { "/dev/zero as the default layout", layouts.getChildFile("02 - Stereo.xml"), Special::linkToDevZero },
        { "FIFO as the default preset", presets.getChildFile("halls - Large Nice.xml"), Special::fifo },
        { "/dev/zero as the default preset", presets.getChildFile("halls - Large Nice.xml"), Special::linkToDevZero },
    };
    const juce::TemporaryFile out(".wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        programFolder().deleteRecursively();
        ASSERT_TRUE(layouts.createDirectory());
        ASSERT_TRUE(presets.createDirectory());
        makeSpecial(c.file, c.kind);

        const auto info = runHost({ "info", TESSARIL_CORVALLO_VST3 }, 30000);
        ASSERT_TRUE(info.finished) << "info hangs";
        EXPECT_EQ(info.exitCode, 0) << info.output;

        const auto render = runHost({ "render", TESSARIL_CORVALLO_VST3, "--noise", "0.2", "--tail", "0", "--out",
                                      out.getFile().getFullPathName() },
                                    30000);
        ASSERT_TRUE(render.finished) << "render hangs";
        ASSERT_EQ(render.exitCode, 0) << render.output;
        juce::AudioBuffer<float> rendered;
        double rate = 0.0;
        juce::String error;
        ASSERT_TRUE(TestHost::readAudioFile(out.getFile(), rendered, rate, error)) << error;
        EXPECT_TRUE(allFinite(rendered));
        EXPECT_GT(rendered.getRMSLevel(1, 0, rendered.getNumSamples()), 1.0e-3f); // stereo, as without the file
    }
}

// A project names a layout of the speaker setups folder that is a special file.
TEST_F(HostileInput, SpecialFileAsTheLayoutAStateNamesIsRefusedWithoutBlocking)
{
    const auto layouts = makerFolder("Common/Speaker Setups");
    ASSERT_TRUE(layouts.createDirectory());
    ASSERT_TRUE(layouts.getChildFile("02 - Stereo.xml").replaceWithText(stereoLayout));
    juce::MemoryBlock saved;
    {
        juce::String error;
        auto plugin = HostedPlugin::load(juce::File(TESSARIL_CORVALLO_VST3), 48000.0, 512, error);
        ASSERT_NE(plugin, nullptr) << error;
        plugin->getInstance().getStateInformation(saved);
    }
    const auto naming = editedComponentText(saved, "02 - Stereo.xml", "Named.xml");
    ASSERT_GT(naming.getSize(), 0u);
    const juce::TemporaryFile stateFile(".state");
    ASSERT_TRUE(stateFile.getFile().replaceWithData(naming.getData(), naming.getSize()));

    const juce::TemporaryFile out(".wav");
    for (auto kind : { Special::fifo, Special::linkToDevZero })
    {
        SCOPED_TRACE(kind == Special::fifo ? "FIFO" : "/dev/zero");
        makeSpecial(layouts.getChildFile("Named.xml"), kind);
        const auto render = runHost({ "render", TESSARIL_CORVALLO_VST3, "--noise", "0.2", "--tail", "0", "--out",
                                      out.getFile().getFullPathName(), "--state-in",
                                      stateFile.getFile().getFullPathName() },
                                    30000);
        ASSERT_TRUE(render.finished) << "render hangs";
        EXPECT_EQ(render.exitCode, 0) << render.output;
    }
}

// Outer state files that JUCE's XML parser cannot take (it recursed once per
// level and looped on a processing instruction before text), or whose plug-in
// block claims more bytes than it carries, are refused by our own check
// first; so is a plug-in's refusal of a state.
TEST_F(HostileInput, HostRefusesHostileOuterStateFilesAndReportsARefusedState)
{
    const juce::TemporaryFile out(".wav");
    struct Case
    {
        const char* bundle;
        juce::File state;
        const char* message;
    };
    const juce::File missing = root.getChildFile("missing.state");
    const juce::File fifo = root.getChildFile("fifo.state");
    makeSpecial(fifo, Special::fifo);
    const Case cases[] = {
        { TESSARIL_CORVALLO_VST3, fixture("outer-depth-100000.state"), "not a readable VST3 state file" },
        { TESSARIL_CORVALLO_VST3, fixture("outer-pi-then-text.state"), "not a readable VST3 state file" },
        // The plug-in's block claims -1 or 2^31 - 1 bytes: the toolkit's decoder would allocate that much.
        { TESSARIL_CORVALLO_VST3, fixture("outer-component-size-minus-one.state"), "a damaged plug-in block" },
        { TESSARIL_CORVALLO_VST3, fixture("outer-component-size-int-max.state"), "a damaged plug-in block" },
        { TESSARIL_CORVALLO_VST3, missing, "file not found" },
        { TESSARIL_CORVALLO_VST3, fifo, "not a regular file" },
        // A valid state of the main plug-in is foreign to the send.
        { TESSARIL_PELLIS_VST3, fixture("inner-trailer-size-huge.state"), "the plug-in refused the state" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state.getFileName());
        const auto render = runHost({ "render", c.bundle, "--impulse", "0.1", "--out", out.getFile().getFullPathName(),
                                      "--state-in", c.state.getFullPathName() },
                                    30000);
        ASSERT_TRUE(render.finished) << "render hangs";
        EXPECT_NE(render.exitCode, 0) << render.output;
        EXPECT_TRUE(render.output.contains(c.message)) << render.output;
        // A state handed over during the render is read the same careful way.
        if (juce::String(c.message) != "the plug-in refused the state")
        {
            const auto during = runHost({ "render", c.bundle, "--impulse", "0.1", "--out",
                                          out.getFile().getFullPathName(), "--state-at",
                                          c.state.getFullPathName() + "@0.05" },
                                        30000);
            ASSERT_TRUE(during.finished) << "render hangs";
            EXPECT_NE(during.exitCode, 0) << during.output;
            EXPECT_TRUE(during.output.contains(c.message)) << during.output;
        }
    }
    // The same state is the main plug-in's own.
    const auto own = runHost({ "render", TESSARIL_CORVALLO_VST3, "--impulse", "0.1", "--out",
                               out.getFile().getFullPathName(), "--state-in",
                               fixture("inner-trailer-size-huge.state").getFullPathName() },
                             30000);
    EXPECT_EQ(own.exitCode, 0) << own.output;
}

// A default layout of 63 speakers or more made the output exact silence on
// every host layout; through the bundle, the host's channels (at most 16) now
// carry the first speakers of any ring up to 256.
TEST_F(HostileInput, DenseSpeakerRingsSoundThroughTheBundleOnEveryHostChannel)
{
    const auto layouts = makerFolder("Common/Speaker Setups");
    ASSERT_TRUE(layouts.createDirectory());
    const juce::TemporaryFile out(".wav");
    for (int speakers : { 62, 63, 64, 128, 256 })
    {
        juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<morvaneAudioSpeakerConfig numChannels=\""
                           + juce::String(speakers) + "\" grid=\"0\">\n";
        for (int k = 0; k < speakers; ++k)
            xml << "  <C" << k << " name=\"S" << k << "\" azimuth=\""
                << juce::String(-180.0 + 360.0 * k / speakers, 4) << "\" elevation=\"0.0\" active=\"1\"/>\n";
        xml << "</morvaneAudioSpeakerConfig>\n";
        ASSERT_TRUE(layouts.getChildFile("02 - Stereo.xml").replaceWithText(xml));
        for (const char* channels : { "2:2", "1:2", "2:16" })
        {
            SCOPED_TRACE(juce::String(speakers) + " speakers, " + channels);
            const auto render = runHost({ "render", TESSARIL_CORVALLO_VST3, "--noise", "0.3", "--tail", "0",
                                          "--channels", channels, "--out", out.getFile().getFullPathName() });
            ASSERT_EQ(render.exitCode, 0) << render.output;
            juce::AudioBuffer<float> rendered;
            double rate = 0.0;
            juce::String error;
            ASSERT_TRUE(TestHost::readAudioFile(out.getFile(), rendered, rate, error)) << error;
            for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
                EXPECT_GT(rendered.getMagnitude(ch, 0, rendered.getNumSamples()), 1.0e-5f) << "channel " << ch;
        }
    }
}

// The bundle reports its reverb's tail; `info` prints it and `render` goes on
// for it past the input's end (or for --tail), so the tail is in the file.
TEST_F(HostileInput, RenderCarriesTheReportedTailAndInfoPrintsLatencyTailAndLayouts)
{
    juce::String error;
    double reported = 0.0;
    {
        auto plugin = HostedPlugin::load(juce::File(TESSARIL_CORVALLO_VST3), 48000.0, 512, error);
        ASSERT_NE(plugin, nullptr) << error;
        reported = plugin->getInstance().getTailLengthSeconds();
    }
    ASSERT_GT(reported, 0.1);

    const auto info = runHost({ "info", TESSARIL_CORVALLO_VST3 });
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_TRUE(info.output.contains("latency: 0 samples")) << info.output;
    EXPECT_TRUE(info.output.contains("tail: " + juce::String(reported, 3) + " s")) << info.output;
    EXPECT_TRUE(info.output.contains("accepted layouts")) << info.output;
    EXPECT_TRUE(info.output.contains("\n  2: 1-12, 14, 16")) << info.output;

    const juce::TemporaryFile out(".wav");
    struct Case
    {
        juce::StringArray extra;
        double seconds;
    };
    const Case cases[] = { { {}, 0.1 + reported }, { { "--tail", "0.5" }, 0.6 }, { { "--tail", "0" }, 0.1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extra.joinIntoString(" "));
        juce::StringArray args { "render", TESSARIL_CORVALLO_VST3, "--impulse", "0.1", "--out",
                                 out.getFile().getFullPathName() };
        args.addArray(c.extra);
        const auto render = runHost(args);
        ASSERT_EQ(render.exitCode, 0) << render.output;
        juce::AudioBuffer<float> rendered;
        double rate = 0.0;
        ASSERT_TRUE(TestHost::readAudioFile(out.getFile(), rendered, rate, error)) << error;
        EXPECT_NEAR(rendered.getNumSamples(), c.seconds * 48000.0, 1.0);
        if (rendered.getNumSamples() > 4800 + 2400)
        {
            EXPECT_GT(rendered.getMagnitude(0, 4800, 2400), 1.0e-4f) << "the tail after the input sounds";
        }
    }
    const auto bad = runHost({ "render", TESSARIL_CORVALLO_VST3, "--impulse", "0.1", "--out",
                               out.getFile().getFullPathName(), "--tail", "-1" });
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.output.contains("bad value for --tail")) << bad.output;
}
