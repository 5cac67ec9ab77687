// Decoded pictures shared by every editor of the process.
#include "framework/gui/PictureCache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
std::vector<char> png(juce::Colour colour, int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    const auto* bytes = static_cast<const char*>(stream.getData());
    return { bytes, bytes + stream.getDataSize() };
}
} // namespace

TEST(PictureCache, DecodesOnceAndKeysByTheBytesNotTheirAddress)
{
    const auto red = png(juce::Colours::red, 12, 10);
    const auto blue = png(juce::Colours::blue, 12, 10);
    ASSERT_EQ(red.size(), blue.size());

    // One buffer, red then blue: a picture keyed by address would stay red.
    auto buffer = red;
    const auto first = KZ::PictureCache::decode(buffer.data(), buffer.size());
    const auto again = KZ::PictureCache::decode(buffer.data(), buffer.size());
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getPixelData(), again.getPixelData());
    EXPECT_EQ(first.getPixelAt(3, 3), juce::Colours::red);
    buffer = blue;
    const auto changed = KZ::PictureCache::decode(buffer.data(), buffer.size());
    EXPECT_EQ(changed.getPixelAt(3, 3), juce::Colours::blue);
    // The same bytes elsewhere are the same picture.
    EXPECT_EQ(KZ::PictureCache::decode(red.data(), red.size()).getPixelData(), first.getPixelData());

    const int entries = KZ::PictureCache::size();
    EXPECT_FALSE(KZ::PictureCache::decode(nullptr, 0).isValid());
    const std::vector<char> junk(40, 'x');
    EXPECT_FALSE(KZ::PictureCache::decode(junk.data(), junk.size()).isValid());
    EXPECT_FALSE(KZ::PictureCache::decode(junk.data(), junk.size()).isValid());
    EXPECT_EQ(KZ::PictureCache::size(), entries + 1);
}

// Editors of several hosts' threads open at once: one picture for all.
TEST(PictureCache, ThreadsDecodingAtOnceGetOnePicture)
{
    const auto green = png(juce::Colours::green, 64, 48);
    std::vector<juce::Image> got(8);
    std::vector<std::thread> threads;
    for (auto& picture : got)
        threads.emplace_back([&] { picture = KZ::PictureCache::decode(green.data(), green.size()); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& picture : got)
    {
        ASSERT_TRUE(picture.isValid());
        EXPECT_EQ(picture.getPixelData(), got.front().getPixelData());
        EXPECT_EQ(picture.getPixelAt(5, 5), juce::Colours::green);
    }
}

// An editor's pictures decoded together (a few threads at once) before it
// builds: afterwards each is in the cache, decoded once, right.
TEST(PictureCache, DecodingAListLeavesEveryPictureInTheCache)
{
    std::vector<std::vector<char>> files;
    const juce::Colour colours[] = { juce::Colours::orange, juce::Colours::purple, juce::Colours::teal,
                                     juce::Colours::olive, juce::Colours::maroon };
    for (int i = 0; i < 5; ++i)
        files.push_back(png(colours[i], 40 + 8 * i, 30));
    const std::vector<char> junk(40, 'y');
    std::vector<std::pair<const void*, size_t>> list;
    for (const auto& file : files)
        list.emplace_back(file.data(), file.size());
    list.emplace_back(files[1].data(), files[1].size()); // named twice
    list.emplace_back(junk.data(), junk.size());
    list.emplace_back(nullptr, 0);

    const int before = KZ::PictureCache::size();
    KZ::PictureCache::decodeAll(list);
    EXPECT_EQ(KZ::PictureCache::size(), before + 6) << "five pictures and the junk, once each";
    for (int i = 0; i < 5; ++i)
    {
        const auto picture = KZ::PictureCache::decode(files[static_cast<size_t>(i)].data(), files[static_cast<size_t>(i)].size());
        EXPECT_EQ(picture.getWidth(), 40 + 8 * i);
        EXPECT_EQ(picture.getPixelAt(5, 5), colours[i]);
    }
    EXPECT_EQ(KZ::PictureCache::size(), before + 6) << "nothing decoded again";
    KZ::PictureCache::decodeAll(list);
    EXPECT_EQ(KZ::PictureCache::size(), before + 6);
}
