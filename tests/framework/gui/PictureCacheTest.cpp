// Decoded pictures shared by every editor of the process.
#include "framework/gui/PictureCache.h"

#include "tests/support/ImageTesting.h"

#include <gtest/gtest.h>

#include <cstring>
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

namespace
{
// A picture of many distinct pixels (a flat one would not show a row in the
// wrong place); `seed` makes its bytes its own.
juce::Image noise(juce::Image::PixelFormat format, int w, int h, int seed)
{
    juce::Image image(format, w, h, true);
    juce::Random random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt(
                x, y,
                juce::Colour(static_cast<juce::uint32>(random.nextInt()))
                    .withAlpha(static_cast<juce::uint8>(format == juce::Image::ARGB ? (x + y) % 256 : 255)));
    return image;
}

std::vector<char> pngOf(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    const auto* bytes = static_cast<const char*>(stream.getData());
    return { bytes, bytes + stream.getDataSize() };
}

} // namespace

// An editor's pictures decode while it builds: it gets each picture's size at
// once, and whoever reads the pixels first (the render thread uploading, the
// message thread painting or resampling) reads them whole.
TEST(PictureCache, PicturesDecodingInTheBackgroundReadWholeOnEveryThread)
{
    const auto withAlpha = noise(juce::Image::ARGB, 700, 500, 11);
    const auto opaque = noise(juce::Image::RGB, 300, 200, 12);
    auto alphaFile = pngOf(withAlpha);
    const auto opaqueFile = pngOf(opaque);
    juce::MemoryInputStream alphaStream(alphaFile.data(), alphaFile.size(), false);
    juce::MemoryInputStream opaqueStream(opaqueFile.data(), opaqueFile.size(), false);
    const auto expectedAlpha = juce::PNGImageFormat().decodeImage(alphaStream);
    const auto expectedOpaque = juce::PNGImageFormat().decodeImage(opaqueStream);
    ASSERT_EQ(expectedOpaque.getFormat(), juce::Image::RGB);

    KZ::PictureCache::startDecoding(
        { { alphaFile.data(), alphaFile.size() }, { opaqueFile.data(), opaqueFile.size() } });
    const auto picture = KZ::PictureCache::decode(alphaFile.data(), alphaFile.size());
    const auto flat = KZ::PictureCache::decode(opaqueFile.data(), opaqueFile.size());
    // The bytes were copied: the caller's may go at once.
    std::fill(alphaFile.begin(), alphaFile.end(), 0);
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.getWidth(), 700);
    EXPECT_EQ(picture.getHeight(), 500);
    EXPECT_EQ(picture.getFormat(), juce::Image::ARGB);
    EXPECT_EQ(flat.getFormat(), juce::Image::RGB);

    const juce::Rectangle<int> area(123, 45, 300, 200);
    std::vector<juce::Image> got(5);
    std::vector<std::thread> readers;
    readers.emplace_back([&] { got[0] = picture.getClippedImage(area).createCopy(); });
    readers.emplace_back([&] { got[1] = picture.createCopy(); });
    readers.emplace_back([&] { got[2] = picture.rescaled(350, 250, juce::Graphics::lowResamplingQuality); });
    readers.emplace_back([&] { got[3] = flat.createCopy(); });
    readers.emplace_back([&] {
        got[4] = juce::Image(juce::Image::ARGB, 300, 200, true);
        juce::Graphics g(got[4]);
        g.drawImageAt(picture.getClippedImage(area), 0, 0);
    });
    for (auto& reader : readers)
        reader.join();

    EXPECT_TRUE(samePixels(got[0], expectedAlpha.getClippedImage(area).createCopy()));
    EXPECT_TRUE(samePixels(got[1], expectedAlpha));
    EXPECT_TRUE(samePixels(got[2], expectedAlpha.rescaled(350, 250, juce::Graphics::lowResamplingQuality)));
    EXPECT_TRUE(samePixels(got[3], expectedOpaque));
    juce::Image drawn(juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g(drawn);
        g.drawImageAt(expectedAlpha.getClippedImage(area), 0, 0);
    }
    EXPECT_TRUE(samePixels(got[4], drawn));
    EXPECT_TRUE(samePixels(picture, expectedAlpha));
    KZ::PictureCache::waitForDecoding();
}

// A picture whose header reads well but whose pixels do not (cut short,
// damaged) is a transparent picture of its size: nothing crashes, nothing
// draws garbage.
TEST(PictureCache, APictureThatFailsToDecodeInTheBackgroundIsTransparent)
{
    const auto file = pngOf(noise(juce::Image::ARGB, 64, 40, 21));
    auto damaged = file;
    for (size_t i = 60; i < damaged.size() - 20; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    const std::vector<char> cutShort(file.begin(), file.begin() + 45);
    KZ::PictureCache::startDecoding({ { damaged.data(), damaged.size() }, { cutShort.data(), cutShort.size() } });
    const std::vector<char>* files[] = { &damaged, &cutShort };
    for (const auto* bytes : files)
    {
        const auto picture = KZ::PictureCache::decode(bytes->data(), bytes->size());
        ASSERT_TRUE(picture.isValid());
        EXPECT_EQ(picture.getWidth(), 64);
        EXPECT_EQ(picture.getHeight(), 40);
        const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
        bool clear = true;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                clear = clear && pixels.getPixelColour(x, y).getAlpha() == 0;
        EXPECT_TRUE(clear);
    }
    KZ::PictureCache::waitForDecoding();

    // Asked for at once, a damaged picture is no picture.
    auto alsoDamaged = pngOf(noise(juce::Image::ARGB, 64, 40, 22));
    for (size_t i = 60; i < alsoDamaged.size() - 20; ++i)
        alsoDamaged[i] = static_cast<char>(alsoDamaged[i] ^ 0x5a);
    EXPECT_FALSE(KZ::PictureCache::decode(alsoDamaged.data(), alsoDamaged.size()).isValid());
}
