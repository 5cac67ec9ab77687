/*
 * Loads the built plug-in through the test host and checks it as a host would see it: names,
 * buses, parameters and their text. One test renders noise with a gain change in the middle and
 * expects nothing but the floor on the output. The other runs the host executable's info command
 * in a child process and looks for the same facts in its printed text.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

using TestHost::HostedPlugin;

// The real bundle through our host. Its link client looks for a main plug-in
// on the send channel and, finding none, stays unregistered: the track then
// hears the floor and nothing is streamed.
TEST(SendEndToEnd, BundleAnnouncesItsFactoryDataAndTheGainParameter)
{
    juce::String error;
    auto plugin = HostedPlugin::load(juce::File(TESSARIL_PELLIS_VST3), 48000.0, 480, error);
    ASSERT_NE(plugin, nullptr) << error;
    const auto& d = plugin->getDescription();
    EXPECT_EQ(d.name, "Tessaril Pellis");
    EXPECT_EQ(d.manufacturerName, "Morvane Audio");
    EXPECT_EQ(d.version, "1.1.0");
    EXPECT_EQ(d.category, "Fx|Tools");

    auto& instance = plugin->getInstance();
    EXPECT_EQ(instance.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(instance.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(instance.getTotalNumInputChannels(), 2);
    EXPECT_EQ(instance.getTotalNumOutputChannels(), 2);

    // "gain" and the hidden placeholder, which the host may not automate.
    const auto parameters = plugin->getOwnParameters();
    // Stops here on a wrong count, because both entries are indexed below.
    ASSERT_EQ(parameters.size(), 2);
    auto* gain = parameters[0];
    EXPECT_EQ(gain->getName(100), "Pellis Gain");
    EXPECT_EQ(gain->getLabel(), "dB");
    EXPECT_TRUE(gain->isAutomatable());
    EXPECT_FALSE(parameters[1]->isAutomatable());
    EXPECT_NEAR(gain->getDefaultValue(), 0.5f, 1e-6f);
    // The text follows -36 + 72 * value, so 0.25 gives -36 + 18 = -18.
    EXPECT_EQ(gain->getText(0.0f, 100), "-36");
    EXPECT_EQ(gain->getText(0.5f, 100), "0");
    EXPECT_EQ(gain->getText(0.25f, 100), "-18");
    EXPECT_EQ(gain->getText(1.0f, 100), "36");
    // The way back is (dB + 36) / 72: for -6 that is 30 / 72, the same as 0.5 - 6 / 72, about
    // 0.4167.
    EXPECT_NEAR(gain->getValueForText("-6"), 0.5f - 6.0f / 72.0f, 1e-6f);

    // Gain automation moves only what is sent: the track keeps the floor.
    juce::AudioBuffer<float> input(2, 9600), output;
    juce::Random random(3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 9600; ++i)
            input.setSample(c, i, random.nextFloat() - 0.5f);
    TestHost::RenderSettings settings;
    settings.blockSize = 480;
    // 4800 is ten whole blocks of 480, so half of the 9600 samples are rendered before the change
    // and half after it.
    settings.changes.push_back({ 4800, 0, 1.0f });
    ASSERT_TRUE(plugin->render(input, 9600, settings, output, error)) << error;
    const float floorLevel = std::pow(0.1f, 7.0f);
    // The floor alternates in sign, so its absolute value is compared; the tolerance is a
    // hundredth of the floor itself.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 9600; ++i)
            ASSERT_NEAR(std::abs(output.getSample(c, i)), floorLevel, 1e-9f) << c << " " << i;
    EXPECT_NEAR(gain->getValue(), 1.0f, 1e-6f);
}

TEST(SendEndToEnd, HostInfoPrintsTheSendsFactoryData)
{
    juce::ChildProcess child;
    ASSERT_TRUE(child.start(juce::StringArray { TESSARIL_HOST_EXE, "info", TESSARIL_PELLIS_VST3 },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // The output is drained before waiting for the exit: a child that fills its pipe while nobody
    // reads would block and never finish.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    EXPECT_EQ(child.getExitCode(), 0u) << output;
    for (const char* line : { "name: Tessaril Pellis", "vendor: Morvane Audio", "version: 1.1.0",
                              "categories: Fx|Tools", "automatable parameters: 1",
                              "first parameter: \"Pellis Gain\"", "first parameter range: -36 .. 36 dB" })
        EXPECT_TRUE(output.contains(line)) << line << "\n" << output;
}
