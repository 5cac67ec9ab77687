/*
 * Exercises the source and listener model against a real reverb engine, checking parameter order
 * and naming, object counts, position conversion, emitted signals, text and value mapping, and
 * copying of per-object state. The fixture sizes the room in the engine and then creates the
 * listener parameters, so a test starts with a listener but no sources. Tests add sources, write
 * parameters, and read back positions, engine values or a signal log. Positions flow two ways:
 * azimuth, elevation and distance produce X, Y, Z for spherical sources, while X, Y, Z produce the
 * angles for Cartesian ones.
 */
#include "plugin/model/AutomationManager.h"
#include "plugin/model/SourcesModel.h"
#include "tests/support/ModelTestProcessor.h"
#include "reverb/engine/QRT3DReverb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The three sizes differ so that swapping two axes changes the expected numbers: half of each is
// 5, 10 and 2.5 metres.
constexpr float roomW = 10.0f, roomL = 20.0f, roomH = 5.0f;

struct SourcesModelFixture : ::testing::Test
{
    SourcesModelFixture()
    {
        engine->setRoomParameter(0, roomW);
        engine->setRoomParameter(1, roomL);
        engine->setRoomParameter(2, roomH);
        model.createListenerParameters();
    }

    // The returned reference points at the object held by the model, so it may be used only until
    // that source is removed.
    SourceData& add(const juce::String& name, int objects)
    {
        auto* s = model.addSource();
        s->setNumObjects(objects);
        s->setName(name);
        return *s;
    }

    // Places object i by its spherical values (degrees, metres).
    static void setSpherical(SourceData& s, int i, float az, float el, float d)
    {
        // The third argument selects plain units (degrees or metres) instead of the normalised 0
        // to 1 value. These writes set only the spherical side; tests that need X, Y, Z afterwards
        // call updateObject or change the listener.
        s.azimuthParameter->setChannelValue(i, az, true, false);
        s.elevationParameter->setChannelValue(i, el, true, false);
        s.distanceParameter->setChannelValue(i, d, true, false);
    }

    static void expectPosition(SourceData& s, int i, float x, float y, float z)
    {
        EXPECT_NEAR(s.xParameter->getChannelValue(i, true, false), x, 1e-3f);
        EXPECT_NEAR(s.yParameter->getChannelValue(i, true, false), y, 1e-3f);
        EXPECT_NEAR(s.zParameter->getChannelValue(i, true, false), z, 1e-3f);
    }

    // Order matters: members are built top to bottom and destroyed in reverse, so the processor
    // outlives the automation manager, and both the manager and the engine outlive the model that
    // is constructed from them.
    ModelTestProcessor processor;
    AutomationManager automation { processor };
    std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    SourcesModel model { automation, *engine };
};

// Records the model's signals in arrival order so tests can compare whole sequences. The lambdas
// capture this, so a connected log must stay at one address.
struct SignalLog : KZ::Receiver
{
    explicit SignalLog(SourcesModel& m)
    {
        m.objectParameterChanged.connect(this, [this](int s, int o) { positions.emplace_back(s, o); });
        m.dryWetChanged.connect(this, [this](int s) { dryWet.push_back(s); });
        m.spreadChanged.connect(this, [this](int s) { spread.push_back(s); });
    }
    std::vector<std::pair<int, int>> positions;
    std::vector<int> dryWet, spread;
};
} // namespace

TEST_F(SourcesModelFixture, ParametersTakeConsecutiveIndicesAndFollowTheSourcesPlace)
{
    // Read after the fixture has created the listener parameters, so the expected indices do not
    // depend on how many of those there are.
    const int first = automation.getNextIndex();
    auto& a = add("Keys", 1);
    const auto params = a.getParameters();
    const char* ids[] = { "mute", "solo", "spread", "dry/wet", "X", "Y", "Z", "Azi", "Ele", "Dist", "volume" };
    for (int k = 0; k < 11; ++k)
    {
        EXPECT_EQ(params[static_cast<size_t>(k)]->getIndex(), first + k);
        EXPECT_EQ(params[static_cast<size_t>(k)]->getId(), ids[k]);
    }
    add("Bass", 1);
    auto& drums = add("Drums", 1);
    for (auto* p : drums.getParameters())
        EXPECT_EQ(p->getInstance(), "3 - Drums");

    // Removing the first source moves Drums from place 3 to place 2, and the instance text has to
    // follow without a new setName. The text counts from 1 while indexOfSource counts from 0,
    // hence "2 - Drums" next to index 1.
    model.removeSource(0);
    for (auto* p : drums.getParameters())
        EXPECT_EQ(p->getInstance(), "2 - Drums");
    EXPECT_EQ(model.indexOfSource(&drums), 1);

    // A source built directly on the model but never added to it has no place, which shows as 0.
    SourceData stray(model);
    stray.setName("Drums");
    EXPECT_EQ(stray.muteParameter->getInstance(), "0 - Drums");

    // Hostile indices are ignored.
    model.removeSource(-1);
    // Two sources remain, so 2 is the first index past the end.
    model.removeSource(2);
    EXPECT_EQ(model.getNumSources(), 2);
    EXPECT_EQ(model.getSource(5), nullptr);
}

TEST_F(SourcesModelFixture, ListenerParametersComeInOrderAndReachTheEngine)
{
    EXPECT_EQ(model.listenerY->getIndex(), model.listenerX->getIndex() + 1);
    EXPECT_EQ(model.listenerRoll->getIndex(), model.listenerX->getIndex() + 5);
    EXPECT_EQ(model.listenerYaw->getId(), "lAzi");
    // The engine receives the position as a fraction of the room: 0.3 of a 20 metre length puts
    // the listener at y = 6.
    EXPECT_NEAR(engine->getListenerParameter(1), 0.3, 1e-6);
    model.listenerYaw->setValue(90.0f, false, true, true);
    EXPECT_NEAR(engine->getListenerParameter(3), 90.0, 1e-3);

    // While the orientation is handed over, the engine is given 0 instead of the new 45 or the
    // earlier 90.
    model.isOrientationHandedOver = [] { return true; };
    model.listenerYaw->setValue(45.0f, false, true, true);
    EXPECT_EQ(engine->getListenerParameter(3), 0.0);
}

TEST_F(SourcesModelFixture, NewObjectsAreNamedAndSitInFrontOfTheListener)
{
    auto& s = add("Strings", 2);
    ASSERT_EQ(s.getNumObjects(), 2);
    EXPECT_EQ(s.getObjectName(0), "Channel 1");
    EXPECT_EQ(s.getObjectName(1), "Channel 2");
    for (int i = 0; i < 2; ++i)
    {
        // The listener stands at 0.3 of the length and a new object at 0.6, so the object is 0.3 *
        // 20 = 6 metres straight ahead, with both angles 0.
        expectPosition(s, i, 0.5f * roomW, 0.6f * roomL, 0.5f * roomH);
        EXPECT_NEAR(s.azimuthParameter->getChannelValue(i, true, false), 0.0f, 1e-3f);
        EXPECT_NEAR(s.elevationParameter->getChannelValue(i, true, false), 0.0f, 1e-3f);
        EXPECT_NEAR(s.distanceParameter->getChannelValue(i, true, false), 0.3f * roomL, 1e-3f);
    }

    // The name is written through the returned reference; growing the source must keep it and give
    // a default name only to the new object.
    s.getObjectName(1) = "Left";
    s.setNumObjects(3);
    EXPECT_EQ(s.getObjectName(1), "Left");
    EXPECT_EQ(s.getObjectName(2), "Channel 3");
    EXPECT_EQ(s.xParameter->getNumChannels(), 3);

    s.setNumObjects(1);
    // Shrinking has to cut the Cartesian and the spherical parameters together, or their channels
    // would no longer match the objects.
    for (auto* p : { s.xParameter.get(), s.yParameter.get(), s.zParameter.get(), s.azimuthParameter.get(),
                     s.elevationParameter.get(), s.distanceParameter.get() })
        EXPECT_EQ(p->getNumChannels(), 1);
    for (auto* p : { s.muteParameter.get(), s.soloParameter.get(), s.spreadParameter.get(),
                     s.dryWetParameter.get(), s.volumeParameter.get() })
        EXPECT_EQ(p->getNumChannels(), 1);

    // Counts beyond the object limit or below zero are clamped.
    s.setNumObjects(100000);
    EXPECT_EQ(s.getNumObjects(), SourceData::maxObjects);
    EXPECT_EQ(s.xParameter->getNumChannels(), SourceData::maxObjects);
    s.setNumObjects(-3);
    EXPECT_EQ(s.getNumObjects(), 0);
    EXPECT_EQ(s.xParameter->getNumChannels(), 0);
    s.updateObject(7); // ignored
    s.updateObjectSpherical(-1, true, 0, 0, 0);
}

TEST_F(SourcesModelFixture, SphericalAndCartesianPositionsConvertBothWays)
{
    auto& s = add("Pad", 2);
    s.setSphericalPositioning(true);
    float lx, ly, lz;
    model.getListenerPosition(lx, ly, lz);

    struct Case
    {
        float az, el, d, x, y, z;
    };
    // The last row traces to about (5.985, 4.294, 2.153) with the listener at (5, 6, 2.5). It must
    // stay last, because the conversion back from Cartesian below starts from the values it leaves
    // in object 0.
    const Case cases[] = {
        { 90.0f, 0.0f, 2.0f, lx - 2.0f, ly, lz },                          // +90 is towards -X
        { 0.0f, 0.0f, 3.0f, lx, ly + 3.0f, lz },                           // 0 is the front
        { 0.0f, 120.0f, 1.0f, lx, ly, lz + 1.0f },                         // elevation clamps to 90
        { 0.0f, -135.0f, 1.0f, lx, ly, lz - 1.0f },                        // and to -90
        { 30.0f, 10.0f, -2.0f, lx + 2.0f * std::sin(30.0f * 3.14159265f / 180.0f) * std::cos(0.1745329f),
          ly - 2.0f * std::cos(30.0f * 3.14159265f / 180.0f) * std::cos(0.1745329f),
          lz - 2.0f * std::sin(0.1745329f) },                              // negative distance: opposite way
    };
    for (const auto& c : cases)
    {
        setSpherical(s, 0, c.az, c.el, c.d);
        s.updateObject(0);
        expectPosition(s, 0, c.x, c.y, c.z);
    }

    // Back from Cartesian: the negative distance keeps its sign.
    s.updateObjectSpherical(0, true, lx, ly, lz);
    // The same point could also be described by a positive distance with the opposite angles; the
    // sign already stored decides, so 30, 10 and -2 come back.
    EXPECT_NEAR(s.azimuthParameter->getChannelValue(0, true, false), 30.0f, 1e-2f);
    EXPECT_NEAR(s.elevationParameter->getChannelValue(0, true, false), 10.0f, 1e-2f);
    EXPECT_NEAR(s.distanceParameter->getChannelValue(0, true, false), -2.0f, 1e-3f);

    // A point far outside is pulled back along the ray onto the wall.
    setSpherical(s, 1, 0.0f, 0.0f, 100.0f);
    // From y = 6 the ray along +Y meets the wall at y = 20, so only 14 of the requested 100 metres
    // remain.
    s.updateObject(1);
    expectPosition(s, 1, lx, roomL, lz);

    // At the listener the angles stay and the distance becomes 0.
    s.setSphericalPositioning(false);
    s.xParameter->setChannelValue(1, lx, true, false);
    s.yParameter->setChannelValue(1, ly, true, false);
    s.zParameter->setChannelValue(1, lz, true, false);
    // A point on the listener has no direction, so the previous angle is kept rather than replaced
    // by an arbitrary one.
    const float azBefore = s.azimuthParameter->getChannelValue(1, false, false);
    s.updateObjectSpherical(1, false, lx, ly, lz);
    EXPECT_FLOAT_EQ(s.azimuthParameter->getChannelValue(1, false, false), azBefore);
    // This reads the normalised value: the distance range is symmetric around zero, so 0 metres
    // sits at 0.5.
    EXPECT_NEAR(s.distanceParameter->getChannelValue(1, false, false), 0.5f, 1e-6f);
}

TEST_F(SourcesModelFixture, RelativeSourcesTurnWithTheListener)
{
    auto& s = add("Voice", 1);
    s.setSphericalPositioning(true);
    s.setRelativePositioning(true);
    setSpherical(s, 0, 0.0f, 0.0f, 1.0f);
    // The yaw change alone must refresh the position, as updateObject is not called. Yaw turns the
    // opposite way to azimuth: yaw 90 makes +X the front, whereas azimuth 90 points towards -X.
    model.listenerYaw->setValue(90.0f, false, true, true);
    float lx, ly, lz;
    model.getListenerPosition(lx, ly, lz);
    expectPosition(s, 0, lx + 1.0f, ly, lz);
}

TEST_F(SourcesModelFixture, MovingTheListenerKeepsCartesianSourcesAndCarriesSphericalOnes)
{
    auto& fixed = add("Fixed", 1);
    auto& carried = add("Carried", 1);
    carried.setSphericalPositioning(true);
    const float fixedDistance = fixed.distanceParameter->getChannelValue(0, true, false);

    // The step is normalised, so 0.1 of the 10 metre width moves the listener 1 metre. The fixed
    // source's distance grows from 6 to about 6.08, while the carried one moves from x = 5 to 6
    // and keeps its 6 metres.
    model.listenerX->setValue(model.listenerX->getRawValue() + 0.1f, false, true, false);
    expectPosition(fixed, 0, 0.5f * roomW, 0.6f * roomL, 0.5f * roomH);
    EXPECT_GT(fixed.distanceParameter->getChannelValue(0, true, false), fixedDistance);
    expectPosition(carried, 0, 0.6f * roomW, 0.6f * roomL, 0.5f * roomH);
    EXPECT_NEAR(carried.distanceParameter->getChannelValue(0, true, false), fixedDistance, 1e-3f);
}

TEST_F(SourcesModelFixture, ChangesEmitTheSourcesSignals)
{
    auto& a = add("A", 1);
    auto& b = add("B", 3);
    // Connected after both sources are set up, so the log holds nothing from adding them.
    SignalLog log(model);

    // One write to the whole parameter reports each of the three objects of source 1, in order.
    b.xParameter->setValue(0.4f, false, true, false);
    const std::vector<std::pair<int, int>> expected { { 1, 0 }, { 1, 1 }, { 1, 2 } };
    EXPECT_EQ(log.positions, expected);

    log.positions.clear();
    // Once the source is spherical, X no longer drives its position, so neither the switch nor the
    // X write may report a move.
    b.setSphericalPositioning(true);
    b.xParameter->setValue(0.3f, false, true, false);
    EXPECT_TRUE(log.positions.empty());

    a.dryWetParameter->setChannelValue(0, 50.0f, true, true);
    b.spreadParameter->setValue(0.2f, false, true, false);
    EXPECT_EQ(log.dryWet, std::vector<int> { 0 });
    EXPECT_EQ(log.spread, std::vector<int> { 1 });
}

TEST(SourceParameterMaps, TextsAndPlainValues)
{
    ModelTestProcessor processor;
    AutomationManager automation { processor };
    auto engine = QRT3DReverb::create();
    // The distance limits come from the room diagonal: 9 + 16 + 144 = 169, whose root gives the
    // range -13 to 13 used below.
    engine->setRoomParameter(0, 3.0f);
    engine->setRoomParameter(1, 4.0f);
    engine->setRoomParameter(2, 12.0f); // diagonal 13
    SourcesModel model { automation, *engine };
    auto& s = *model.addSource();

    // Matching is exact and case-sensitive, and any of the other texts tried here falls back to 0.
    EXPECT_EQ(s.muteParameter->textToValue("muted"), 1.0f);
    EXPECT_EQ(s.muteParameter->textToValue("Muted"), 0.0f);
    EXPECT_EQ(s.muteParameter->textToValue(""), 0.0f);
    EXPECT_EQ(s.soloParameter->textToValue("solo on"), 1.0f);
    EXPECT_EQ(s.soloParameter->textToValue("on"), 0.0f);
    // Exactly 0.5 still counts as off for mute.
    EXPECT_EQ(s.muteParameter->valueToText(0.5f), "demuted");
    EXPECT_EQ(s.soloParameter->valueToText(0.75f), "solo on");

    struct Map
    {
        AutomatableParameter* p;
        float v, plain;
    };
    // Volume runs linearly from -48 to 24, so 2/3 gives -48 + 72 * 2/3 = 0. Azimuth runs
    // downwards, from 180 at 0 to -180 at 1. Elevation spans the full 180 either way here; the
    // limit of 90 applies only when a position is computed.
    const Map maps[] = {
        { s.volumeParameter.get(), 0.0f, -48.0f },    { s.volumeParameter.get(), 2.0f / 3.0f, 0.0f },
        { s.volumeParameter.get(), 1.0f, 24.0f },     { s.dryWetParameter.get(), 0.0f, -100.0f },
        { s.dryWetParameter.get(), 0.5f, 0.0f },      { s.dryWetParameter.get(), 1.0f, 100.0f },
        { s.azimuthParameter.get(), 0.0f, 180.0f },   { s.azimuthParameter.get(), 1.0f, -180.0f },
        { s.elevationParameter.get(), 0.0f, -180.0f }, { s.elevationParameter.get(), 1.0f, 180.0f },
        { s.distanceParameter.get(), 0.0f, -13.0f },  { s.distanceParameter.get(), 1.0f, 13.0f },
        { s.spreadParameter.get(), 0.0f, 0.0f },      { s.spreadParameter.get(), 1.0f, 180.0f },
    };
    for (const auto& m : maps)
    {
        EXPECT_NEAR(m.p->fromNormalised(m.v), m.plain, 1e-3f) << m.p->getId();
        EXPECT_NEAR(m.p->toNormalised(m.plain), m.v, 1e-5f) << m.p->getId();
    }

    // A room of size zero maps positions to 0 instead of dividing by zero.
    engine->setRoomParameter(0, 0.0f);
    // The room size is looked up at the time of the call, so the change made after the model was
    // built takes effect.
    EXPECT_EQ(s.xParameter->toNormalised(2.0f), 0.0f);
}

TEST(SourceObjectCopy, CopiesGetTheirOwnSettledAudioState)
{
    SourceObject a;
    a.inputChannel = 3;
    a.name = "L";
    // Leaves the ramp of a under way towards 0, so a copy that took over its state would differ
    // from the settled value of 1 expected below.
    a.wetRamp->setTarget(0.0f, 0.03f);
    a.wetRamp->next();
    SourceObject b(a);
    EXPECT_EQ(b.inputChannel, 3);
    EXPECT_EQ(b.name, "L");
    // Each object must own its ramp; with a shared one, advancing either object would move the
    // other.
    EXPECT_NE(b.wetRamp.get(), a.wetRamp.get());
    EXPECT_EQ(b.wetRamp->getCurrent(), 1.0f);
    EXPECT_EQ(b.wetRamp->getTarget(), 1.0f);
    EXPECT_EQ(b.delayRamp->getCurrent(), 0.0f);
}
