/*
 * Exercises PresetHandler against real files on disk, from finding the preset folder through
 * loading, stepping and saving. The fixture builds a temporary program folder, points an
 * environment variable at it and makes handlers that share one RecordingSource. A load travels
 * from a file through the handler to the source, which records what it accepted, so a test can
 * compare the handler's current preset with what the source received. SetUp has to run before a
 * handler is made, because the preset folder is found below that variable's value.
 */
#include "framework/core/PresetHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>

using KZ::PresetHandler;

namespace
{
// The handler, the written files and createPresetXml must agree on this root tag, since a file
// with another root does not load.
constexpr const char* rootTag = "morvaneAudioTessarilPreset";

// Plays the owner of the preset data. Only accepted presets are recorded, so loaded.size() counts
// the successful restores.
struct RecordingSource : KZ::PresetDataSource
{
    bool restoreFromPreset(juce::XmlElement& preset) override
    {
        // Returns before touching the records, so a refused preset leaves loaded and lastPath as
        // they were. A file without the attribute reads as false and is accepted.
        if (preset.getBoolAttribute("refuse"))
            return false;
        loaded.add(preset.getStringAttribute("name"));
        // write() puts no presetPath into the files; the handler adds it to the element before
        // passing it on.
        lastPath = preset.getStringAttribute("presetPath");
        return true;
    }
    juce::XmlElement createPresetXml() override
    {
        juce::XmlElement e(rootTag);
        // Ten characters repeated 12 times give 120, well past the 60 columns at which the saving
        // test expects a line break.
        e.setAttribute("name", juce::String::repeatedString("long text ", 12));
        e.setAttribute("second", "x");
        e.createNewChildElement("Child")->setAttribute("value", 1);
        return e;
    }
    juce::StringArray loaded;
    juce::String lastPath;
};

// A program folder of our own for each test, with the preset folder inside.
struct PresetFixture : ::testing::Test
{
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the folder still has to be created.
        root = juce::File::createTempFile("presets");
        root.createDirectory();
        ::setenv("TESSARIL_PROGRAM_FOLDER", root.getFullPathName().toRawUTF8(), 1);
        folder = root.getChildFile("Common Files/Morvane Audio/Tessaril/Presets");
        folder.createDirectory();
    }
    void TearDown() override
    {
        ::unsetenv("TESSARIL_PROGRAM_FOLDER");
        root.deleteRecursively();
    }

    // The name attribute keeps the extension, so the source records "Hall.xml" where the handler
    // reports "Hall".
    juce::File write(const juce::String& name, const juce::String& tag = rootTag)
    {
        auto file = folder.getChildFile(name);
        file.replaceWithText("<" + tag + " name=\"" + name + "\"/>");
        return file;
    }

    std::unique_ptr<PresetHandler> makeHandler(bool announce = false, const juce::String& defaultPreset = {})
    {
        // The source belongs to the fixture, so it outlives handlers held by a test body, and
        // several handlers made in one test add to the same record. The backslash in the sub-path
        // has to resolve to the folder SetUp made with forward slashes.
        return std::make_unique<PresetHandler>(&source, "Tessaril\\Presets", rootTag, announce, defaultPreset,
                                               "Morvane Audio");
    }

    juce::File root, folder;
    RecordingSource source;
};
} // namespace

TEST_F(PresetFixture, FolderSitsBelowTheProgramFolderAndNamesStopAtTheLastDot)
{
    auto handler = makeHandler();
    ASSERT_NE(handler->getPresetFolder(), nullptr);
    EXPECT_EQ(*handler->getPresetFolder(), folder);

    struct Case
    {
        const char* path;
        const char* name;
    };
    // Only the last dot starts the extension, and a leading dot does not count: a.b.xml gives a.b,
    // while .hidden stays whole.
    const Case cases[] = {
        { "/x/y/a.b.xml", "a.b" }, { "/x/Preset 1.xml", "Preset 1" }, { "/x/.hidden", ".hidden" },
        { "/x/noext", "noext" },   { "plain.xml", "plain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetHandler::presetNameOf(c.path), c.name) << c.path;
}

TEST_F(PresetFixture, SteppingFollowsNaturalCaseInsensitiveOrderAndWraps)
{
    // Ignoring case but comparing digit by digit would give 1, 10, 2; comparing the numbers gives
    // 1, 2, 10.
    for (auto* name : { "Preset 2.xml", "preset 10.xml", "Preset 1.xml" })
        write(name);
    // If this were listed it would sort ahead of the presets and become the first file.
    folder.getChildFile("notes.txt").replaceWithText("not a preset");
    auto handler = makeHandler();

    // Nothing current yet: either direction starts at the first file.
    ASSERT_TRUE(handler->stepPreset(false));
    EXPECT_EQ(handler->getCurrentPresetName(), "Preset 1");
    ASSERT_TRUE(handler->loadPreset(folder.getChildFile("Preset 2.xml")));
    // From Preset 2 the steps reach preset 10, wrap to Preset 1 and come back to Preset 2.
    const char* forward[] = { "preset 10", "Preset 1", "Preset 2" };
    for (auto* expected : forward)
    {
        ASSERT_TRUE(handler->stepPreset(true));
        EXPECT_EQ(handler->getCurrentPresetName(), expected);
    }
    ASSERT_TRUE(handler->loadPreset(folder.getChildFile("Preset 1.xml")));
    ASSERT_TRUE(handler->stepPreset(false));
    EXPECT_EQ(handler->getCurrentPresetName(), "preset 10");

    // A current preset that has gone starts again at the first file.
    write("zz.xml");
    // zz.xml sorts last, so a step back from its old position would land on preset 10. Landing on
    // Preset 1 shows a restart.
    ASSERT_TRUE(handler->loadPreset(folder.getChildFile("zz.xml")));
    folder.getChildFile("zz.xml").deleteFile();
    ASSERT_TRUE(handler->stepPreset(false));
    EXPECT_EQ(handler->getCurrentPresetName(), "Preset 1");
}

TEST_F(PresetFixture, EmptyOrMissingFolderFailsToStep)
{
    // The folder exists here but holds no presets, so stepping fails without reaching the source.
    auto handler = makeHandler();
    EXPECT_FALSE(handler->stepPreset(true));
    EXPECT_TRUE(source.loaded.isEmpty());

    // The folder must go before the second handler is made, which then reports a null folder and
    // fails both ways of loading.
    folder.deleteRecursively();
    auto noFolder = makeHandler();
    EXPECT_EQ(noFolder->getPresetFolder(), nullptr);
    EXPECT_FALSE(noFolder->stepPreset(true));
    EXPECT_FALSE(noFolder->loadPresetByName("anything"));
}

TEST_F(PresetFixture, WrongRootTagOrBrokenFileKeepsTheCurrentPresetButStillAnnounces)
{
    const auto good = write("Good.xml");
    const auto layout = write("Layout.xml", "morvaneAudioSpeakerConfig");
    const auto broken = folder.getChildFile("Broken.xml");
    broken.replaceWithText("this is not XML <<<");
    // Texts the toolkit's parser would loop on for ever or read past the end of.
    const auto hanging = folder.getChildFile("Hanging.xml");
    hanging.replaceWithText("<morvaneAudioTessarilPreset><?x?>t</morvaneAudioTessarilPreset>");
    const auto truncated = folder.getChildFile("Truncated.xml");
    // The length is given because the text ends in a lone byte that is not valid UTF-8: 31
    // characters plus that byte make 32, without the terminating zero.
    truncated.replaceWithData("<morvaneAudioTessarilPreset a=\"\xFD", 32);

    auto handler = makeHandler(true);
    std::vector<std::string> events;
    // Declared after events, so it is destroyed, and its connections dropped, before the vector
    // the callbacks write to.
    KZ::Receiver listener;
    handler->beforeLoad.connect(&listener, [&] { events.push_back("before"); });
    handler->afterLoad.connect(&listener, [&] { events.push_back("after"); });
    handler->presetLoaded.connect(&listener, [&](const juce::String& name, const juce::String&) {
        events.push_back("loaded " + name.toStdString());
    });

    ASSERT_TRUE(handler->loadPreset(good));
    EXPECT_EQ(source.lastPath, good.getFullPathName());
    EXPECT_FALSE(handler->loadPreset(layout));
    EXPECT_FALSE(handler->loadPreset(broken));
    EXPECT_FALSE(handler->loadPreset(hanging));
    EXPECT_FALSE(handler->loadPreset(truncated));
    EXPECT_FALSE(handler->loadPreset(folder.getChildFile("missing.xml")));
    EXPECT_EQ(handler->getCurrentPresetName(), "Good");
    EXPECT_EQ(source.loaded.size(), 1);
    // The good load gives three events; the five failures give a before and after pair each, 13 in
    // total.
    EXPECT_EQ(events, (std::vector<std::string> { "before", "loaded Good", "after", "before", "after", "before",
                                                  "after", "before", "after", "before", "after", "before", "after" }));
}

TEST_F(PresetFixture, ContentTheOwnerRefusesIsAFailedLoad)
{
    write("Good.xml");
    // Well-formed and with the right root tag, so only the source's answer can make this load
    // fail.
    const auto refused = folder.getChildFile("Refused.xml");
    refused.replaceWithText("<morvaneAudioTessarilPreset refuse=\"1\"/>");
    auto handler = makeHandler();
    int loads = 0;
    KZ::Receiver listener;
    handler->presetLoaded.connect(&listener, [&](const juce::String&, const juce::String&) { ++loads; });
    ASSERT_TRUE(handler->loadPreset(folder.getChildFile("Good.xml")));
    EXPECT_FALSE(handler->loadPreset(refused));
    EXPECT_EQ(handler->getCurrentPresetName(), "Good");
    EXPECT_EQ(loads, 1);
}

TEST_F(PresetFixture, LoadingByNameTakesOnlyPlainNamesAndReportsTheRealResult)
{
    write("Hall.xml");
    write("Wrong.xml", "morvaneAudioSpeakerConfig");
    // A loadable preset one level above the preset folder, so "../Outside" fails because of its
    // name and not for lack of a file.
    root.getChildFile("Common Files/Morvane Audio/Tessaril/Outside.xml").replaceWithText("<morvaneAudioTessarilPreset/>");
    auto handler = makeHandler();

    EXPECT_TRUE(handler->loadPresetByName("Hall"));
    EXPECT_FALSE(handler->loadPresetByName("Wrong")); // exists, but does not load
    EXPECT_FALSE(handler->loadPresetByName("Missing"));
    for (auto* hostile : { "../Outside", "..", "sub/Hall", "/etc/passwd", "..\\Outside", "" })
        EXPECT_FALSE(handler->loadPresetByName(hostile)) << hostile;
    EXPECT_EQ(source.loaded, juce::StringArray { "Hall.xml" });
}

TEST_F(PresetFixture, DefaultPresetIsCurrentOnlyWhenItLoads)
{
    folder.getChildFile("Factory Presets").createDirectory();
    auto missing = makeHandler(false, "Factory Presets\\halls - Large Nice.xml");
    EXPECT_EQ(missing->getCurrentPresetPath(), "");

    write("Factory Presets/halls - Large Nice.xml");
    auto present = makeHandler(false, "Factory Presets\\halls - Large Nice.xml");
    EXPECT_EQ(present->getCurrentPresetName(), "halls - Large Nice");
    // The missing default added nothing to the shared source, so this single load is the total.
    EXPECT_EQ(source.loaded.size(), 1);

    // Being present is not enough: the foreign root tag stops the load, and the current path stays
    // empty.
    write("Factory Presets/bad.xml", "other");
    auto bad = makeHandler(false, "Factory Presets\\bad.xml");
    EXPECT_EQ(bad->getCurrentPresetPath(), "");
}

TEST_F(PresetFixture, SavingWritesTheHeaderCrLfAndWrapsLongLines)
{
    auto handler = makeHandler();
    juce::String savedName;
    KZ::Receiver listener;
    handler->presetSaved.connect(&listener, [&](const juce::String& name, const juce::String&) { savedName = name; });

    const auto file = folder.getChildFile("Mine.v2.xml");
    ASSERT_TRUE(handler->savePreset(file));
    EXPECT_EQ(savedName, "Mine.v2");
    EXPECT_EQ(handler->getCurrentPresetPath(), file.getFullPathName());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With the CRLF pairs taken out, a remaining line feed would be a bare one.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));
    // Past 60 columns the next attribute goes onto its own line.
    EXPECT_TRUE(text.contains("\"\r\n                            second=\"x\""));
    ASSERT_TRUE(handler->loadPreset(file));

    // The parent folder does not exist, so the write fails and the earlier save stays current.
    EXPECT_FALSE(handler->savePreset(root.getChildFile("no/such/folder/x.xml")));
    EXPECT_EQ(handler->getCurrentPresetName(), "Mine.v2");
}
