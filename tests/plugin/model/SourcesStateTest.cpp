/*
 * Checks that the sources model survives the trip through the host's state, that damaged states
 * are cut down to valid bounds, and that the engine's stored parameters follow the model's
 * structure. An Instance wires a sources manager to a processor, an automation manager and an
 * engine whose writes can be read back. Several tests build one fixed scene, save it as XML text,
 * restore it into another Instance and compare flattened pictures of the two models. Restores may
 * run beside a thread that renders blocks, and the kernel lock shared by manager and renderer
 * keeps the two apart.
 */
#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/SourcesManager.h"
#include "tests/support/ModelTestProcessor.h"
#include "tests/support/StoreEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
// Section of the state that holds the sources' items. Paths inside it start with the source index
// as text, so { "1", "aziID" } belongs to the second source.
const juce::Identifier modelKey { "SourcesModel" };

// One instance as the processor will hold it: the sources manager and the
// automation manager share the kernel's lock, and the sources manager
// contributes to the instance's state.
struct Instance
{
    Instance()
    {
        // Parameters 0 to 2 are the room's size. They are set before any source exists, and the
        // engine layout test writes the same three values again after clearing the store.
        engine.setRoomParameter(0, 10.0);
        engine.setRoomParameter(1, 20.0);
        engine.setRoomParameter(2, 5.0);
        // Eight channels match the eight input pointers that processBlock hands over.
        sources.getNumInputChannels = [] { return 8; };
        sources.setUpListenerParameters();
    }

    juce::String stateText()
    {
        juce::XmlElement root("state");
        processor.getStateHandler().writeToXml(root);
        return root.toString();
    }
    void restore(const juce::String& text)
    {
        const auto xml = juce::parseXML(text);
        // A failed ASSERT leaves only this helper, not the calling test. It keeps the null pointer
        // from being dereferenced below.
        ASSERT_NE(xml, nullptr);
        processor.getStateHandler().readFromXml(*xml);
    }
    // A host state whose shared part holds exactly these items.
    void restore(const KZ::ParameterSet& shared)
    {
        // Skips the text form: the set is written as part 0, the shared one, next to an empty part
        // 1, so damaged items reach the reader exactly as the test lists them.
        juce::XmlElement root("state");
        shared.writeToXml(root, 0);
        KZ::ParameterSet().writeToXml(root, 1);
        processor.getStateHandler().readFromXml(root);
    }

    // Declaration order matters: sources is built from the automation manager, the engine, the
    // lock and the state handler, so it comes last and is destroyed first.
    ModelTestProcessor processor;
    AutomationManager automation { processor };
    StoreEngine engine;
    std::mutex& kernelLock = processor.getKernel().getLock();
    SourcesManager sources { automation, engine, kernelLock, nullptr, &processor.getStateHandler() };
};

// Three sources: cartesian with routing, mute and its own per-object places;
// spherical, listener-relative, soloed and bound to a send; and one without objects.
void buildScene(SourcesManager& m)
{
    // The calls below use the fixed indices 0, 1 and 2, so the manager must be empty on entry. The
    // scene ends with 3 + 2 + 0 = 5 objects, a total the engine layout test relies on.
    m.addSource();
    m.setNumObjects(0, 3);
    m.setSourceName(0, "Strings");
    m.setObjectInputChannel(0, 0, 0);
    m.setObjectInputChannel(0, 1, 1);
    // Channel -1 leaves the object without an input. It is also the one object here with a name of
    // its own; the other two are listed by channel, 0 as "Channel 1" and 1 as "Channel 2".
    m.setObjectInputChannel(0, 2, -1);
    m.setObjectName(0, 2, "Basses");
    m.setObjectPositionXY(0, 0, 0.2f, 0.7f);
    m.setObjectPositionXY(0, 1, 0.8f, 0.65f);
    m.setObjectParameter(0, 2, 0.3f);
    m.setSourceMute(0, true);
    m.setSourceVolume(0, -6.0f);
    m.setSourceDryWet(0, -20.0f);
    m.setSourceSpread(0, 40.0f);
    m.setSourceColour(0, juce::Colour(0xffff6400));
    m.getSource(0)->formatName = "LCR";

    m.addSource();
    m.setNumObjects(1, 2);
    m.setSourceName(1, "Choir");
    m.setSourceSphericalPositioning(1, true);
    m.setSourceRelativePositioning(1, true);
    // These writes go straight to the parameters instead of through the manager, so
    // updateAllObjects has to follow them to bring the source's objects up to date.
    m.getSource(1)->azimuthParameter->setChannelValue(0, 45.0f, true, true);
    m.getSource(1)->azimuthParameter->setChannelValue(1, -100.0f, true, true);
    m.getSource(1)->elevationParameter->setChannelValue(1, 20.0f, true, true);
    m.getSource(1)->distanceParameter->setChannelValue(0, 3.0f, true, true);
    m.getSource(1)->updateAllObjects();
    m.setSourceSolo(1, true);
    m.setSourceColour(1, juce::Colour(0xff1020f0));
    m.getSource(1)->inputUID = 5000000000LL; // beyond 32 bits

    m.addSource();
    m.setNumObjects(2, 0);
    m.setSourceName(2, "Spare");

    // Source index -1 addresses the listener.
    m.setObjectPositionXY(-1, 0, 0.4f, 0.35f);
    m.setListenerValue1(30.0f);
    m.setListenerValue2(-10.0f);
    m.setListenerValue3(5.0f);
}

// Everything a user sees of the sources: the structure as text, the values as
// numbers (values that pass through a state's six digits are compared loosely).
struct Picture
{
    juce::String structure;
    std::vector<float> values;
};

// Flattens a model into text and a plain list of numbers. The numbers carry no labels; they line
// up between two models because the text records the instance, id and channel count of the fully
// listed parameters, and the objects of each source.
Picture picture(SourcesManager& m)
{
    Picture pic;
    auto& d = pic.structure;
    // Adds the raw value first and then one offset per channel, so a changed offset shows even
    // where the base value is the same.
    const auto add = [&pic](const AutomatableParameter* q) {
        pic.values.push_back(q->getRawValue());
        for (float v : q->getDeltas())
            pic.values.push_back(v);
        pic.structure << q->getInstance() << " " << q->getId() << " " << q->getNumChannels() << "; ";
    };
    for (int i = 0; i < m.getNumSources(); ++i)
    {
        auto* s = m.getSource(i);
        d << i << ": " << s->getName() << " | " << s->formatName << " | " << juce::String(s->inputUID) << " | "
          << s->colour.toString() << " | " << int(s->isSphericalPositioning()) << int(s->isRelativePositioning())
          << "\n";
        for (int j = 0; j < s->getNumObjects(); ++j)
            d << "  " << s->getObject(j).inputChannel << " " << s->getObject(j).name << "\n";
        // The position set not in use is not stored: only what it computes for each object counts.
        const std::vector<AutomatableParameter*> inactive =
            s->isSphericalPositioning()
                ? std::vector<AutomatableParameter*> { s->xParameter.get(), s->yParameter.get(), s->zParameter.get() }
                : std::vector<AutomatableParameter*> { s->azimuthParameter.get(), s->elevationParameter.get(),
                                                       s->distanceParameter.get() };
        // Parameters in use are compared by raw value and offsets. For the idle position set the
        // split between value and offsets may differ after a restore, so just the resulting value
        // of each object is taken.
        for (auto* q : s->getParameters())
        {
            if (std::find(inactive.begin(), inactive.end(), q) == inactive.end())
                add(q);
            else
                for (int j = 0; j < s->getNumObjects(); ++j)
                    pic.values.push_back(q->getChannelValue(j, false, false));
        }
        d << "\n";
    }
    auto& model = m.getModel();
    for (auto* q : { model.listenerX.get(), model.listenerY.get(), model.listenerZ.get(), model.listenerYaw.get(),
                     model.listenerPitch.get(), model.listenerRoll.get() })
        add(q);
    return pic;
}

// Takes the expected model first and the restored one second. Six digits of a value below 1 lose
// at most 5e-7, well inside the 2e-5 allowed here.
void expectSameModel(SourcesManager& a, SourcesManager& b)
{
    const auto pa = picture(a), pb = picture(b);
    EXPECT_EQ(pb.structure, pa.structure);
    // Has to stop on a mismatch, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(pb.values.size(), pa.values.size());
    for (size_t k = 0; k < pa.values.size(); ++k)
        EXPECT_NEAR(pb.values[k], pa.values[k], 2e-5f) << k;
}

// Runs the object stage the way the audio thread does, under the kernel lock.
void processBlock(Instance& i, int n = 64)
{
    // One constant buffer serves all eight channels, so n must not exceed 4096. It is only read,
    // which lets a second thread use this helper too.
    static std::vector<float> input(4096, 0.25f);
    const float* inputs[8];
    for (auto& c : inputs)
        c = input.data();
    // The mutex is not recursive: a caller must not hold the kernel lock already.
    const std::lock_guard<std::mutex> guard(i.kernelLock);
    i.sources.processObjects(inputs, 8, AudioChunk { n });
}
} // namespace

TEST(SourcesState, FullSceneRoundTripsIntoAFreshInstance)
{
    Instance a;
    buildScene(a.sources);
    const auto saved = a.stateText();

    Instance b;
    b.sources.addSource(); // restoring replaces whatever was there
    b.sources.addSource();
    b.restore(saved);

    expectSameModel(a.sources, b.sources);
    // Saving the restored model must give the identical text, so digits lost in the first save
    // cause no further drift in the second.
    EXPECT_EQ(b.stateText(), saved);
    // Kept in 32 bits, 5000000000 would come back as 5000000000 - 4294967296 = 705032704.
    EXPECT_EQ(b.sources.getSource(1)->inputUID, 5000000000LL);
    EXPECT_EQ(b.sources.getObjectNames(0), (std::vector<juce::String> { "Channel 1", "Channel 2", "Basses" }));
    EXPECT_EQ(b.sources.getObjectChannelList(0), (std::vector<int> { 0, 1, -1 }));
    EXPECT_TRUE(b.sources.isSourceMuted(0));
    EXPECT_TRUE(b.sources.isSourceSoloed(1));
    EXPECT_NEAR(b.sources.getSourceDisplayValue(0), -6.0f, 1e-3f);
    EXPECT_NEAR(b.sources.getObjectAzimuthValue(1, 1, false), a.sources.getObjectAzimuthValue(1, 1, false), 1e-6f);

    // The spherical source stores only its spherical values; its X, Y, Z are recomputed.
    const auto& items = a.processor.getStateHandler().getSharedState();
    // The first member of the result tells whether the item exists. Source 1 is spherical and
    // source 0 cartesian, so "xID" must be missing for the one and present for the other.
    EXPECT_TRUE(items.find(modelKey, { "1", "aziID" }).first);
    EXPECT_FALSE(items.find(modelKey, { "1", "xID" }).first);
    EXPECT_TRUE(items.find(modelKey, { "0", "xID" }).first);
    for (int j = 0; j < 2; ++j)
        EXPECT_NEAR(b.sources.getObjectPositionValue1(1, j, false, false),
                    a.sources.getObjectPositionValue1(1, j, false, false), 1e-5f);

    // Restoring the same state again gives the same model.
    b.restore(saved);
    // This time b already held the scene, so a restore that appended instead of replacing would
    // show six sources here.
    expectSameModel(a.sources, b.sources);
}

TEST(SourcesState, SnapshotSlotsNeitherHoldNorChangeTheSources)
{
    Instance i;
    buildScene(i.sources);
    // Built by the same calls instead of copied, as the yardstick for a model that must stay
    // untouched.
    Instance reference;
    buildScene(reference.sources);
    EXPECT_EQ(i.sources.saveState(true).size(), 0u);
    // The flag selects the snapshot variant. A full restore from a state without source items
    // empties the model, as the "nothing stored" case of the next test shows, so leaving the scene
    // alone is a distinct behaviour.
    i.sources.restoreState(i.processor.getStateHandler(), true);
    expectSameModel(reference.sources, i.sources);
}

TEST(SourcesState, DamagedStatesRestoreToAWorkingModel)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::vector<juce::Identifier>, juce::String>> items;
        // Number of sources expected after the restore, which may differ from the number the items
        // ask for.
        int sources;
        std::vector<int> objects; // per source
    };
    // Counts are clamped, and objects are granted in source order until 256 are used up: requests
    // of 200, 200 and 9 become 200, 256 - 200 = 56, and 0. Text is read as a leading integer, so "
    // +3junk" gives 3 while "two" gives 0 and the object count stored beside it has no source to
    // apply to.
    const Case cases[] = {
        { "nothing stored", {}, 0, {} },
        { "huge counts", { { { "numSources" }, "100000" }, { { "0", "numChannels" }, "100000" } }, 256, { 256 } },
        { "negative counts", { { { "numSources" }, "-5" }, { { "0", "numChannels" }, "3" } }, 0, {} },
        { "negative objects", { { { "numSources" }, "2" }, { { "0", "numChannels" }, "-3" } }, 2, { 0, 0 } },
        { "total beyond the limit",
          { { { "numSources" }, "3" }, { { "0", "numChannels" }, "200" }, { { "1", "numChannels" }, "200" },
            { { "2", "numChannels" }, "9" } },
          3,
          { 200, 56, 0 } },
        { "text for numbers", { { { "numSources" }, "two" }, { { "0", "numChannels" }, "4" } }, 0, {} },
        { "counts only", { { { "numSources" }, " +3junk" } }, 3, { 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Instance i;
        // Starts from a full scene, so that a name, colour or spherical flag left over from it
        // would fail the checks for default values below.
        buildScene(i.sources);
        KZ::ParameterSet set;
        for (const auto& [path, value] : c.items)
            set.add(modelKey, path, value);
        i.restore(set);

        ASSERT_EQ(i.sources.getNumSources(), c.sources);
        for (int s = 0; s < c.sources; ++s)
        {
            auto* source = i.sources.getSource(s);
            // Sources past the end of the list are expected to be empty: "huge counts" lists one
            // entry for 256 sources, so sources 1 to 255 must have no objects.
            const int n = s < static_cast<int>(c.objects.size()) ? c.objects[static_cast<size_t>(s)] : 0;
            ASSERT_EQ(source->getNumObjects(), n) << s;
            for (auto* p : source->getParameters())
            {
                // Position parameters carry one channel per object, the rest exactly one. The
                // object stage depends on this match, so it must hold after damaged counts too.
                const bool position = p == source->xParameter.get() || p == source->yParameter.get()
                                      || p == source->zParameter.get() || p == source->azimuthParameter.get()
                                      || p == source->elevationParameter.get()
                                      || p == source->distanceParameter.get();
                EXPECT_EQ(p->getNumChannels(), position ? n : 1) << p->getId();
            }
            EXPECT_EQ(source->getName(), "");
            EXPECT_EQ(source->colour, juce::Colour(0xff000000));
            EXPECT_FALSE(source->isSphericalPositioning());
        }
        EXPECT_LE(i.sources.getTotalNumObjects(), SourcesManager::maxObjects);

        // The instance goes on working: audio, edits and a new save.
        processBlock(i);
        // The cases that use up all 256 objects skip the extra source; elsewhere addSource must
        // return an index, not a negative value.
        if (i.sources.getTotalNumObjects() < SourcesManager::maxObjects)
        {
            EXPECT_GE(i.sources.addSource(), 0);
        }
        EXPECT_GE(i.sources.saveState(false).size(), 1u);
    }
}

TEST(SourcesState, DamagedValuesAreBoundedPerObject)
{
    Instance i;
    KZ::ParameterSet set;
    const auto add = [&set](std::vector<juce::Identifier> path, const juce::String& value) {
        set.add(modelKey, std::move(path), value);
    };
    // A source's item such as "xID" holds only an index, here 900. The parameter's own value,
    // channel count and offsets lie under that index in this second section.
    const juce::Identifier parameterKey { "AutomatableParameter" };
    add({ "numSources" }, "2");
    add({ "0", "numChannels" }, "2");
    add({ "0", "red" }, "300");
    add({ "0", "green" }, "-1");
    add({ "0", "blue" }, "7");
    add({ "0", "0", "input" }, "-7");
    // Object 1 has no "input" item: it comes back on channel 0.
    add({ "0", "inputUID" }, "99999999999999999999999");
    // X: far too many stored offsets, some not numbers.
    add({ "0", "xID" }, "900");
    set.add(parameterKey, { "900", "value" }, "0.25");
    set.add(parameterKey, { "900", "numChannels" }, "100000");
    set.add(parameterKey, { "900", "0", "delta" }, "nan");
    set.add(parameterKey, { "900", "1", "delta" }, "0.5");
    // Volume: a non-finite value and more than one channel.
    add({ "0", "gainID" }, "901");
    set.add(parameterKey, { "901", "value" }, "inf");
    set.add(parameterKey, { "901", "numChannels" }, "4");
    // Mute: an index that would overflow the index counter.
    add({ "0", "mutedID" }, "2147483647");
    set.add(parameterKey, { "2147483647", "value" }, "1");
    // A plain second source after the damaged one: it must still be read in full.
    add({ "1", "numChannels" }, "1");
    i.restore(set);

    ASSERT_EQ(i.sources.getNumSources(), 2);
    auto* s = i.sources.getSource(0);
    // Colour parts keep their low eight bits: 300 becomes 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(s->colour, juce::Colour::fromRGB(44, 255, 7));
    // Input -7 is raised to -1, no input, while the missing item of object 1 reads as channel 0.
    EXPECT_EQ(i.sources.getObjectChannelList(0), (std::vector<int> { -1, 0 }));
    EXPECT_EQ(s->inputUID, std::numeric_limits<juce::int64>::max());
    // The channel count follows the source's two objects, not the stored 100000. The check must
    // stop the test, since the offsets are indexed next.
    ASSERT_EQ(s->xParameter->getNumChannels(), 2);
    EXPECT_EQ(s->xParameter->getRawValue(), 0.25f);
    // The "nan" offset falls back to 0 and its valid neighbour is kept, so one bad item does not
    // discard the parameter.
    EXPECT_EQ(s->xParameter->getDeltas()[0], 0.0f);
    EXPECT_EQ(s->xParameter->getDeltas()[1], 0.5f);
    EXPECT_EQ(s->volumeParameter->getNumChannels(), 1);
    EXPECT_EQ(s->volumeParameter->getRawValue(), s->volumeParameter->getDefaultValue());
    // The stored value 1 would mean muted, but it sits under index 2147483647. Counting on from
    // there would overflow an int, so the index is refused and its value goes unread; the next
    // index stays below 16777216.
    EXPECT_FALSE(i.sources.isSourceMuted(0));
    EXPECT_LT(i.automation.getNextIndex(), 1 << 24);
    EXPECT_EQ(i.sources.getNumObjects(1), 1);
    processBlock(i);
}

// The new sources are put in place together under the kernel lock, and
// announced once it is free again (their receivers rebuild the editor).
TEST(SourcesState, NewSourcesAppearTogetherAndAreAnnouncedWithTheLockFree)
{
    Instance a;
    buildScene(a.sources);
    const auto saved = a.stateText();

    Instance b;
    struct Probe : KZ::Receiver
    {
        std::vector<bool> lockHeld;
        std::vector<int> sourcesThen;
    } probe;
    // Another thread tries the lock while the restore announces each new source.
    b.sources.sourceAdded.connect(&probe, [&](int, int, bool lockFlag) {
        EXPECT_TRUE(lockFlag);
        bool locked = false;
        // The attempt needs a thread of its own, because try_lock on a std::mutex the calling
        // thread already owns is undefined. The join comes before locked is read, so the two
        // threads never touch it at once.
        std::thread other([&] {
            locked = b.kernelLock.try_lock();
            if (locked)
                b.kernelLock.unlock();
        });
        other.join();
        probe.lockHeld.push_back(! locked);
        probe.sourcesThen.push_back(b.sources.getNumSources());
    });
    b.restore(saved);
    // One entry per announced source. The counts below must read 3, 3, 3; a restore that put
    // sources in place one by one would give 1, 2, 3.
    EXPECT_EQ(probe.lockHeld, (std::vector<bool> { false, false, false }));
    EXPECT_EQ(probe.sourcesThen, (std::vector<int> { 3, 3, 3 }));
}

TEST(SourcesState, RestoresWhileTheObjectStageRuns)
{
    Instance a;
    buildScene(a.sources);
    const auto scene = a.stateText();
    // Asks for more than the limits allow, 300 sources of 100000 objects, so each pass grows the
    // model to its maximum before the empty state clears it.
    KZ::ParameterSet huge;
    huge.add(modelKey, { "numSources" }, "300");
    for (int s = 0; s < 300; ++s)
        huge.add(modelKey, { juce::Identifier(juce::String(s)), "numChannels" }, "100000");
    KZ::ParameterSet empty;

    Instance b;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio([&] {
        while (! stop.load())
        {
            processBlock(b, 256);
            ++blocks;
            // A real audio thread waits for its next block; without the gap the
            // message thread could wait long for the lock.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Waits for the first rendered block, so the restores really overlap with a running object
    // stage.
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int k = 0; k < 4; ++k)
    {
        b.restore(scene);
        b.restore(huge);
        b.restore(empty);
    }
    // Ends on the known scene, and the comparison waits until the audio thread is joined.
    b.restore(scene);
    stop.store(true);
    audio.join();

    expectSameModel(a.sources, b.sources);
}

TEST(SourcesEngineLayout, FollowsEveryStructuralChangeAtTheGlobalIndex)
{
    Instance i;
    auto& e = i.engine;
    // Room parameter 29 carries the total number of objects over all sources.
    const auto count = [&e] { return e.room(29); };
    // Forgets every write but the room's size.
    const auto forget = [&e] {
        // With old writes gone, a value found later must have been pushed by the change under
        // test.
        e.store.clear();
        e.setRoomParameter(0, 10.0);
        e.setRoomParameter(1, 20.0);
        e.setRoomParameter(2, 5.0);
    };

    i.sources.addSource();
    i.sources.addSource();
    i.sources.setNumObjects(0, 2);
    i.sources.setNumObjects(1, 3);
    // Objects are numbered across sources: source 0 takes 0 and 1, source 1 takes 2 to 4. Object 2
    // of source 1 is therefore read at index 2 + 2 = 4 below.
    EXPECT_EQ(count(), 5.0);
    i.sources.setSourceDryWet(1, 60.0f);
    i.sources.setSourceSpread(1, 120.0f);
    i.sources.setObjectPositionXY(1, 2, 0.9f, 0.1f);
    // Read back from the engine instead of compared with 60 and 120, so the later checks do not
    // depend on the form in which the engine gets these values.
    const double dryWet = e.getSourceParameter(4, 3), spread = e.getSourceParameter(4, 4);
    EXPECT_NEAR(e.getSourceParameter(4, 0), 0.9, 1e-6);

    // Removing the first source moves the second one's objects to indices 0..2.
    forget();
    ASSERT_TRUE(i.sources.removeSource(0));
    EXPECT_EQ(count(), 3.0);
    EXPECT_NEAR(e.getSourceParameter(2, 0), 0.9, 1e-6);
    EXPECT_NEAR(e.getSourceParameter(2, 1), 0.1, 1e-6);
    for (int g = 0; g < 3; ++g)
    {
        EXPECT_EQ(e.getSourceParameter(g, 3), dryWet) << g;
        EXPECT_EQ(e.getSourceParameter(g, 4), spread) << g;
    }

    // A new object gets its place pushed at once.
    forget();
    i.sources.setNumObjects(0, 4);
    EXPECT_EQ(count(), 4.0);
    // Looks for the write itself: the new object has index 3, and its values must arrive without
    // any further edit.
    EXPECT_TRUE(e.store.count(QRT3DReverb::getSourceParameterIndex(0, 3)));
    EXPECT_EQ(e.getSourceParameter(3, 3), dryWet);

    // A layout file moves the objects after their count changed: the engine gets the final places.
    const auto layout = juce::parseXML(R"(<morvaneAudioSpeakerConfig numChannels="2">
        <C0 name="L" azimuth="30" elevation="0" active="1"/>
        <C1 name="R" azimuth="-30" elevation="20" active="1"/>
      </morvaneAudioSpeakerConfig>)");
    ASSERT_TRUE(i.sources.getSource(0)->formatHandler.restoreFromPreset(*layout));
    EXPECT_EQ(count(), 2.0);
    for (int j = 0; j < 2; ++j)
        for (int axis = 0; axis < 3; ++axis)
        {
            const float v = axis == 0   ? i.sources.getObjectPositionValue1(0, j, false, true)
                            : axis == 1 ? i.sources.getObjectPositionValue2(0, j, false, true)
                                        : i.sources.getObjectPositionValue3(0, j, false, true);
            EXPECT_NEAR(e.getSourceParameter(j, axis), v, 1e-6) << j << " " << axis;
        }

    // No sources still tells the engine one.
    i.sources.removeSource(0);
    // The count has a floor of 1, so it does not equal the number of objects when the model is
    // empty.
    EXPECT_EQ(count(), 1.0);

    // A restore ends with the whole layout pushed.
    Instance a;
    buildScene(a.sources);
    forget();
    i.restore(a.stateText());
    // The scene's 3 + 2 + 0 objects. The comparison with a's engine covers position, dry/wet and
    // spread, with a wider tolerance because the values passed through the state's text.
    EXPECT_EQ(count(), 5.0);
    for (int g = 0; g < 5; ++g)
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_NEAR(e.getSourceParameter(g, kind), a.engine.getSourceParameter(g, kind), 1e-4) << g << " " << kind;
}
