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
