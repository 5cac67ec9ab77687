/*
 * Tests the defaults given to new sources: where their objects go, which colour they get and which
 * name is shown. The first tests call the place chooser directly with a listener, the places
 * already taken and a room size in metres. The fixture tests then add and grow sources through a
 * real sources manager and measure distances between the objects that result. Both rest on the
 * same layout, with the listener in the middle of the width at 0.3 of the length and larger Y
 * lying ahead.
 */
#include "plugin/model/AutomationManager.h"
#include "plugin/model/SourceData.h"
#include "plugin/model/SourceDefaults.h"
#include "plugin/model/SourcesManager.h"
#include "reverb/engine/QRT3DReverb.h"
#include "tests/support/ModelTestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Point = juce::Point<float>;

// The default instance's two objects: +30 and -30 degrees (left is smaller X)
// at 0.3 of the length from the listener, which stands at (0.5 W, 0.3 L).
std::vector<Point> defaultScene(float width, float length)
{
    // In a room of 10 by 20 m the listener stands at (5, 6) and the radius is 6 m. With sine 0.5
    // and cosine 0.866 the objects land at about (2, 11.2) and (8, 11.2).
    const Point listener { 0.5f * width, 0.3f * length };
    const float r = 0.3f * length, s = std::sin(0.5236f), c = std::cos(0.5236f);
    return { { listener.x - r * s, listener.y + r * c }, { listener.x + r * s, listener.y + r * c } };
}

TEST(SourceDefaultsPlaces, NewObjectsGoAheadFirstThenLeftAndRightInTurn)
{
    const float w = 10.0f, l = 20.0f;
    const Point listener { 5.0f, 6.0f };
    const auto alone = SourceDefaults::choosePlaces({}, listener, w, l, 1);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_NEAR(alone[0].x, 5.0f, 1e-4f);
    // Straight ahead at 0.3 of the length: 6 + 0.3 * 20 = 12.
    EXPECT_NEAR(alone[0].y, 12.0f, 1e-4f);

    // Beside the default instance: ahead, then 60 degrees left, then right.
    const auto next = SourceDefaults::choosePlaces(defaultScene(w, l), listener, w, l, 3);
    ASSERT_EQ(next.size(), 3u);
    EXPECT_NEAR(next[0].x, 5.0f, 1e-4f);
    EXPECT_GT(next[0].y, listener.y);
    // The side places are checked by direction and by at least a metre of offset, not by exact
    // position; equal Y values show that they mirror each other.
    EXPECT_LT(next[1].x, listener.x - 1.0f);
    EXPECT_GT(next[2].x, listener.x + 1.0f);
    EXPECT_NEAR(next[1].y, next[2].y, 1e-4f);
}

// Wherever there is room, each place keeps clear of the others, of the objects
// there already and of the listener; in any room all lie inside it.
TEST(SourceDefaultsPlaces, PlacesKeepClearInsideTheRoom)
{
    struct Case
    {
        float w, l;
        int count;
        // False marks the crowded cases, where the full clearance is not demanded. The last one
        // asks for 254 places, which with the two taken ones makes 256.
        bool roomForAll;
    } cases[] = { { 10.0f, 20.0f, 12, true }, { 13.3f, 17.8f, 12, true }, { 30.0f, 30.0f, 12, true },
                  { 40.0f, 5.0f, 6, true },   { 2.0f, 2.0f, 30, false },  { 10.0f, 20.0f, 254, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.w) + " x " + juce::String(c.l) + ", " + juce::String(c.count));
        const Point listener { 0.5f * c.w, 0.3f * c.l };
        const auto taken = defaultScene(c.w, c.l);
        const auto places = SourceDefaults::choosePlaces(taken, listener, c.w, c.l, c.count);
        ASSERT_EQ(places.size(), static_cast<size_t>(c.count));
        // Crowded rooms still have to keep a centimetre between places, so no two may coincide
        // with each other, with a taken place or with the listener.
        const float need = c.roomForAll ? SourceDefaults::clearance(c.w, c.l) : 0.01f;
        for (size_t i = 0; i < places.size(); ++i)
        {
            const auto p = places[i];
            EXPECT_TRUE(p.x >= 0.0f && p.x <= c.w && p.y >= 0.0f && p.y <= c.l) << i << " " << p.toString();
            EXPECT_GE(p.getDistanceFrom(listener), need) << i;
            for (const auto& t : taken)
                EXPECT_GE(p.getDistanceFrom(t), need) << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_GE(p.getDistanceFrom(places[j]), need) << i << " " << j;
        }
    }
    // No room to place in: nothing chosen, nothing divided by zero.
    EXPECT_TRUE(SourceDefaults::choosePlaces({}, {}, 0.0f, 10.0f, 3).empty());
}

struct SourceDefaultsFixture : ::testing::Test
{
    SourceDefaultsFixture()
    {
        engine->setRoomParameter(0, 10.0);
        engine->setRoomParameter(1, 20.0);
        engine->setRoomParameter(2, 5.0);
        engine->setRoomParameter(29, 256.0);
        sources.getNumInputChannels = [] { return 8; };
        sources.setUpListenerParameters();
    }

    // Reads the place in metres. Normalised values would distort distances, because width and
    // length differ.
    Point placeOf(int source, int object) const
    {
        return { sources.getObjectPositionValue1(source, object, true, true),
                 sources.getObjectPositionValue2(source, object, true, true) };
    }

    // Every object of the scene at least `need` metres from every other one.
    void expectApart(float need) const
    {
        // The objects are flattened into one list, so that objects of the same source are compared
        // with each other too and each pair is measured once.
        std::vector<std::pair<int, int>> all;
        for (int s = 0; s < sources.getNumSources(); ++s)
            for (int o = 0; o < sources.getNumObjects(s); ++o)
                all.emplace_back(s, o);
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                EXPECT_GE(placeOf(all[i].first, all[i].second).getDistanceFrom(placeOf(all[j].first, all[j].second)), need)
                    << all[i].first << "/" << all[i].second << " and " << all[j].first << "/" << all[j].second;
    }

    ModelTestProcessor processor;
    AutomationManager automation { processor };
    std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    SourcesManager sources { automation, *engine, processor.getKernel().getLock() };
};
} // namespace

TEST_F(SourceDefaultsFixture, AddedSourcesGetColoursOfTheirOwnAndPlacesOfTheirOwn)
{
    ASSERT_EQ(sources.addSource(), 0);
    // The first source bypasses the defaults, so its colour is set by hand. With the first palette
    // entry taken, the sources added below must continue from entry 1.
    sources.setSourceColour(0, SourceDefaults::palette().front());
    const auto& palette = SourceDefaults::palette();
    for (size_t k = 1; k < palette.size(); ++k)
    {
        const int index = SourceDefaults::addSource(sources);
        ASSERT_EQ(index, static_cast<int>(k));
        // One source is added per remaining colour, so source k has to carry palette entry k.
        EXPECT_EQ(sources.getSourceColour(index), palette[k]) << k;
        EXPECT_NEAR(sources.getObjectPositionValue3(index, 0, false, false), 0.5f, 1e-5f) << "the height stays";
    }
    expectApart(SourceDefaults::clearance(10.0f, 20.0f));

    // Once every colour is taken the palette goes round again.
    const int more = SourceDefaults::addSource(sources);
    // The index comes to 0: with each colour in use once, the next source starts again at the
    // first.
    EXPECT_EQ(sources.getSourceColour(more), palette[palette.size() % palette.size()]);

    // A grown source's new objects find places of their own too; its first stays.
    const auto first = placeOf(2, 0);
    // Source 2 grows from one object to three, so two new places are needed among all those taken.
    ASSERT_TRUE(SourceDefaults::setNumObjects(sources, 2, 3));
    EXPECT_EQ(sources.getNumObjects(2), 3);
    // Compared exactly, since growing a source must not touch the position of an object that was
    // there before.
    EXPECT_EQ(placeOf(2, 0), first);
    expectApart(0.5f);
    // A count of 300 is beyond the limit of 256 objects, so it is refused.
    EXPECT_FALSE(SourceDefaults::setNumObjects(sources, 2, 300));
}

TEST_F(SourceDefaultsFixture, AnUnnamedSourceShowsItsNumber)
{
    sources.addSource();
    sources.addSource();
    // Indices count from 0 but the shown number counts from 1.
    EXPECT_EQ(SourceDefaults::shownName(sources, 1), "Source 2");
    sources.setSourceName(1, "Pad");
    EXPECT_EQ(SourceDefaults::shownName(sources, 1), "Pad");
    EXPECT_EQ(SourceDefaults::shownName(sources, 5), juce::String());
}
