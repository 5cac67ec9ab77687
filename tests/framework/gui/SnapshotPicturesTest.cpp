// Snapshot pictures kept across editors of the process.
#include "framework/gui/SnapshotPictures.h"

#include <gtest/gtest.h>

namespace
{
juce::Image pictureOf(int w, int h, juce::Colour colour)
{
    juce::Image picture(juce::Image::ARGB, w, h, true);
    picture.clear(picture.getBounds(), colour);
    return picture;
}
} // namespace

TEST(SnapshotPictures, FindsWhatWasStoredUnderItsWholeKeyAndDropsTheOldestPastTheBudget)
{
    using namespace KZ;
    SnapshotPictures::clear();
    const auto red = pictureOf(8, 4, juce::Colours::red);
    SnapshotPictures::store("label a", red);
    EXPECT_EQ(SnapshotPictures::find("label a").getPixelData(), red.getPixelData());
    EXPECT_FALSE(SnapshotPictures::find("label").isValid());
    EXPECT_FALSE(SnapshotPictures::find("label a ").isValid());
    // Stored again under the same key: the new picture replaces the old.
    const auto blue = pictureOf(8, 4, juce::Colours::blue);
    SnapshotPictures::store("label a", blue);
    EXPECT_EQ(SnapshotPictures::find("label a").getPixelData(), blue.getPixelData());
    EXPECT_EQ(SnapshotPictures::size(), 1);
    EXPECT_EQ(SnapshotPictures::bytes(), 8u * 4u * 4u);
    // Nothing invalid, nothing larger than the whole budget.
    SnapshotPictures::store("empty", {});
    EXPECT_EQ(SnapshotPictures::size(), 1);

    // A quarter of the budget each: the fifth drops the least recently used.
    const int side = 1024;
    ASSERT_EQ(static_cast<size_t>(side) * side * 4u * 4u, 16u * 1024u * 1024u);
    const size_t quarter = SnapshotPictures::byteBudget / 4;
    const int rows = static_cast<int>(quarter / (static_cast<size_t>(side) * 4u));
    SnapshotPictures::clear();
    for (const char* key : { "one", "two", "three", "four" })
        SnapshotPictures::store(key, pictureOf(side, rows, juce::Colours::white));
    EXPECT_EQ(SnapshotPictures::size(), 4);
    EXPECT_TRUE(SnapshotPictures::find("one").isValid()); // now the most recent
    SnapshotPictures::store("five", pictureOf(side, rows, juce::Colours::white));
    EXPECT_EQ(SnapshotPictures::size(), 4);
    EXPECT_FALSE(SnapshotPictures::find("two").isValid());
    for (const char* key : { "one", "three", "four", "five" })
        EXPECT_TRUE(SnapshotPictures::find(key).isValid()) << key;
    EXPECT_LE(SnapshotPictures::bytes(), SnapshotPictures::byteBudget);
    SnapshotPictures::clear();
    EXPECT_EQ(SnapshotPictures::size(), 0);
    EXPECT_EQ(SnapshotPictures::bytes(), 0u);
}
