/*
 * Checks what the send shows its host and keeps between runs: the gain parameter and its
 * conversions, the default gain in the settings file, and the bus layouts it accepts. The settings
 * tests write to the real file and build new sends to see what they pick up, so they depend on
 * order: a value must be on disk before the send that should read it is made. They also clean up
 * behind them, because other tests in the same process expect a default of 0 dB.
 */
#include "SendTestSupport.h"

#include "framework/core/AudioParameter.h"

#include "tests/support/TestLayouts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace SendTest;

TEST(SendProcessor, GainIsTheOneHostParameterBesideTheHiddenPlaceholder)
{
    auto send = makeSend(unusedChannel());
    const auto& parameters = send->getParameters();
    ASSERT_EQ(parameters.size(), 2);

    auto* gain = send->findParameter("gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain, parameters[0]);
    EXPECT_EQ(gain->getIndex(), 0);
    EXPECT_EQ(gain->getName(100), "Pellis Gain");
    EXPECT_EQ(gain->getLabel(), "dB");
    EXPECT_TRUE(gain->isAutomatable());
    EXPECT_FALSE(gain->isDiscrete());
    EXPECT_EQ(gain->getValue(), 0.5f);
    // The placeholder is found by its id like any other parameter.
    EXPECT_EQ(send->findParameter("DO NOT USE"), parameters[1]);
    // The lookup is case-sensitive: "gain" is found and "Gain" is not.
    EXPECT_EQ(send->findParameter("Gain"), nullptr);
    EXPECT_EQ(send->findParameter("nothing"), nullptr);

    struct Case
    {
        float normalised, gainDb;
    };
    for (const auto& c : { Case { 0.0f, -36.0f }, Case { 0.25f, -18.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 36.0f } })
    {
        // The mapping is linear over 72 dB, so 0.25 becomes -36 + 0.25 * 72 = -18, and -18 goes
        // back to 18 / 72 = 0.25.
        EXPECT_FLOAT_EQ(gain->convertFromNormalised(c.normalised), c.gainDb) << c.normalised;
        EXPECT_FLOAT_EQ(gain->convertToNormalised(c.gainDb), c.normalised) << c.gainDb;
    }
    float minimum = 0, maximum = 0;
    gain->getRange(minimum, maximum);
    EXPECT_EQ(minimum, -36.0f);
    EXPECT_EQ(maximum, 36.0f);
    // Outside the range the conversions hold the ends; NaN never becomes a value.
    EXPECT_EQ(gain->convertToNormalised(50.0f), 1.0f);
    EXPECT_EQ(gain->convertToNormalised(-80.0f), 0.0f);
    // NaN compares false with both ends, so plain clamping could let it through; the expected
    // answer is 0.5, which is 0 dB.
    EXPECT_EQ(gain->convertToNormalised(std::numeric_limits<float>::quiet_NaN()), 0.5f);
    EXPECT_EQ(gain->convertFromNormalised(1.5f), 36.0f);
}

TEST(SendProcessor, DefaultGainFromTheSettingsFileSetsTheInitialValue)
{
    // The file lives in the user's settings folder (the test's own XDG_CONFIG_HOME).
    const juce::File xdg(juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {}));
    // Stops before anything is written if the environment does not name an absolute folder.
    ASSERT_TRUE(juce::File::isAbsolutePath(xdg.getFullPathName()));
    EXPECT_EQ(Pellis::AudioKernel::settingsOptions().getDefaultFile(),
              xdg.getChildFile("Morvane Audio").getChildFile("Tessaril Pellis.settings"));
    {
        // The first send is gone before the next is made, so the 12 dB can reach the second one
        // only through the file.
        auto first = makeSend(unusedChannel());
        first->getKernel().setDefaultGain(12.0f);
    }
    auto send = makeSend(unusedChannel());
    EXPECT_FLOAT_EQ(send->getKernel().getDefaultGain(), 12.0f);
    // (12 + 36) / 72 = 2/3. Both the current value and the parameter's default follow the file.
    EXPECT_NEAR(send->findParameter("gain")->getValue(), 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(send->findParameter("gain")->getDefaultValue(), 2.0f / 3.0f, 1e-6f);

    // A hand-edited file beyond the range is read as the range's end.
    juce::PropertiesFile settings(Pellis::AudioKernel::settingsOptions());
    settings.setValue("defaultgain", 50.0);
    // Must reach the disk before the next makeSend, since a new send takes its default from the
    // file.
    settings.saveIfNeeded();
    auto loud = makeSend(unusedChannel());
    EXPECT_EQ(loud->getKernel().getDefaultGain(), 36.0f);
    EXPECT_EQ(loud->findParameter("gain")->getValue(), 1.0f);
    EXPECT_EQ(loud->findParameter("gain")->getDefaultValue(), 1.0f);
    settings.setValue("defaultgain", -100.0);
    settings.saveIfNeeded();
    EXPECT_EQ(makeSend(unusedChannel())->getKernel().getDefaultGain(), -36.0f);

    // setDefaultGain clamps before it stores and saves.
    loud->getKernel().setDefaultGain(50.0f);
    EXPECT_EQ(loud->getKernel().getDefaultGain(), 36.0f);
    // A new object, because settings still holds the -100 it wrote and would not show what the
    // send has saved since.
    juce::PropertiesFile reread(Pellis::AudioKernel::settingsOptions());
    EXPECT_EQ(reread.getDoubleValue("defaultgain", 0.0), 36.0);
    // Removes the key so that later sends in this process start from 0 dB again.
    settings.removeValue("defaultgain");
    settings.saveIfNeeded();
}

// The settings file is the user's: a FIFO there blocked the plug-in's loading
// for ever, a link to /dev/zero read until memory ran out, deep XML crashed the
// parser. Such a file is neither read nor replaced.
TEST(SendProcessor, ASettingsFileThatIsNoReadableFileIsLeftAloneAndGivesTheDefaults)
{
    const auto file = Pellis::AudioKernel::settingsOptions().getDefaultFile();
    // The folder may not exist yet, and neither mkfifo nor the link would create it.
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // 100000 opening tags, one inside the other and none closed.
    const auto deep = juce::String::repeatedString("<a>", 100000);
    enum class Kind { fifo, devZero, deepXml };
    for (auto kind : { Kind::fifo, Kind::devZero, Kind::deepXml })
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Clears what the previous round left; mkfifo and the link both need the name to be free.
        file.deleteFile();
        if (kind == Kind::fifo)
            ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
        else if (kind == Kind::devZero)
            ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(file, true));
        else
            ASSERT_TRUE(file.replaceWithText("<PROPERTIES>" + deep));
        {
            // The send falls back to 0 dB. A new default still holds in memory for this send,
            // although the checks below show that the file is not replaced by it.
            auto send = makeSend(unusedChannel());
            EXPECT_EQ(send->getKernel().getDefaultGain(), 0.0f);
            send->getKernel().setDefaultGain(6.0f);
            EXPECT_EQ(send->getKernel().getDefaultGain(), 6.0f);
        }
        struct stat info {};
        // lstat looks at the entry itself; stat would follow the link and report on /dev/zero
        // instead.
        ASSERT_EQ(::lstat(file.getFullPathName().toRawUTF8(), &info), 0);
        // Only the XML file is read back: opening the FIFO would block and the device has no end.
        if (kind == Kind::fifo)
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        else if (kind == Kind::devZero)
            EXPECT_TRUE(S_ISLNK(info.st_mode));
        else
            EXPECT_TRUE(file.loadFileAsString().startsWith("<PROPERTIES><a><a>"));
    }
    file.deleteFile();
}

TEST(SendProcessor, LayoutsNeedAnInputAndAnOutputOfAtMost256Channels)
{
    auto send = makeSend(unusedChannel());
    struct Case
    {
        int in, out;
        bool ok;
    };
    // The two sides need not match, as 1:2 and 2:1 show. Each has to lie within 1 to 256 on its
    // own, so 0 and 257 fail even beside a valid partner.
    const Case cases[] = { { 2, 2, true },   { 1, 2, true },   { 2, 1, true },    { 16, 16, true },
                           { 256, 256, true }, { 0, 2, false }, { 2, 0, false }, { 257, 2, false },
                           { 2, 300, false } };
    for (const auto& c : cases)
        EXPECT_EQ(send->isBusesLayoutSupported(discreteLayout(c.in, c.out)), c.ok) << c.in << ":" << c.out;
}
