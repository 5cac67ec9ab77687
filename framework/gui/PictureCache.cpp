#include "framework/gui/PictureCache.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace KZ::PictureCache
{
namespace
{
// The largest picture side decoded.
constexpr png_uint_32 maxSide = 16384;

// PNG decoding as the toolkit's loader does it (same transforms, same
// premultiplied pixels), but with libpng's errors caught: the toolkit's own
// error handler returns into libpng, which crashes on a damaged picture.
struct PngSource
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at)
        png_error(png, "cut short");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

[[noreturn]] void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

struct PngRead
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source;
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    int passes = 1;
};

// The steps libpng may jump out of, each with its own landing place and no
// C++ object made inside it.
bool readPngInfo(PngRead& r) noexcept
{
    if (setjmp(png_jmpbuf(r.png)) != 0)
        return false;
    png_set_read_fn(r.png, &r.source, readPngBytes);
    png_read_info(r.png, r.info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &r.width, &r.height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth == 16)
        png_set_strip_16(r.png);
    if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8)
        png_set_expand(r.png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    png_bytep transAlpha = nullptr;
    png_color_16p transColour = nullptr;
    int transparent = 0;
    png_get_tRNS(r.png, r.info, &transAlpha, &transparent, &transColour);
    r.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparent != 0;
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_expand(r.png);
    png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
    r.passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

bool readPngRows(PngRead& r, png_bytepp rows) noexcept
{
    if (setjmp(png_jmpbuf(r.png)) != 0)
        return false;
    png_read_image(r.png, rows);
    return true;
}

bool readPngEnd(PngRead& r) noexcept
{
    if (setjmp(png_jmpbuf(r.png)) != 0)
        return false;
    png_read_end(r.png, nullptr);
    return true;
}

void convertRow(const unsigned char* src, juce::uint8* dest, int width, int pixelStride, bool alpha)
{
    for (int i = 0; i < width; ++i, src += 4, dest += pixelStride)
    {
        if (alpha)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(dest);
            pixel->setARGB(src[3], src[0], src[1], src[2]);
            pixel->premultiply();
        }
        else
        {
            reinterpret_cast<juce::PixelRGB*>(dest)->setARGB(0, src[0], src[1], src[2]);
        }
    }
}

// The picture, or an invalid image for data that does not decode.
juce::Image decodePng(const void* data, size_t size)
{
    PngRead r;
    r.source = { static_cast<const unsigned char*>(data), size, 0 };
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (r.png == nullptr)
        return {};
    r.info = png_create_info_struct(r.png);
    juce::Image image;
    bool ok =
        r.info != nullptr && readPngInfo(r) && r.width > 0 && r.height > 0 && r.width <= maxSide && r.height <= maxSide;
    if (ok)
    {
        const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
        image = juce::Image(r.alpha ? juce::Image::ARGB : juce::Image::RGB, w, h, r.alpha, juce::SoftwareImageType());
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        // The whole picture into a buffer of its own first, then converted, as the
        // toolkit's loader allocates: row by row, later openings of the editor
        // measured slower (the allocator then maps large blocks afresh each time).
        const size_t stride = size_t(r.width) * 4;
        juce::HeapBlock<unsigned char> all(stride * size_t(h));
        std::vector<png_bytep> rows(static_cast<size_t>(h));
        for (size_t y = 0; y < rows.size(); ++y)
            rows[y] = all.get() + stride * y;
        ok = readPngRows(r, rows.data());
        for (int y = 0; ok && y < h; ++y)
            convertRow(rows[size_t(y)], pixels.getLinePointer(y), w, pixels.pixelStride, r.alpha);
        ok = ok && readPngEnd(r);
    }
    png_destroy_read_struct(&r.png, r.info != nullptr ? &r.info : nullptr, nullptr);
    return ok ? image : juce::Image();
}

bool isPng(const void* data, size_t size)
{
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    return data != nullptr && size >= sizeof(signature) && std::memcmp(data, signature, sizeof(signature)) == 0;
}

struct Header
{
    int width = 0;
    int height = 0;
    juce::Image::PixelFormat format = juce::Image::UnknownFormat;
};

// Size and the format the decoder gives, from a PNG's chunks before its
// pixels; nothing for data that is no PNG or a size not worth deferring.
std::optional<Header> readHeader(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (! isPng(data, size) || size < 33 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const auto read32 = [bytes](size_t at) {
        return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16)
            | (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
    };
    const auto width = read32(16);
    const auto height = read32(20);
    // Beyond this a failed decode's stand-in would cost more than it saves.
    if (width == 0 || height == 0 || width > maxSide || height > maxSide)
        return std::nullopt;
    bool alpha = (bytes[25] & 4) != 0;
    // A transparency chunk comes before the first pixel chunk.
    for (size_t at = 8; ! alpha && at + 8 <= size;)
    {
        const size_t length = read32(at);
        const auto* type = bytes + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "tRNS", 4) == 0 && length > 0)
            alpha = true;
        if (length > size - at - 8)
            break;
        at += 12 + length;
    }
    return Header { int(width), int(height), alpha ? juce::Image::ARGB : juce::Image::RGB };
}

// A picture of a known size whose pixels come later: every access to them
// (bitmap data, copies, drawing into it) waits for the decode first, so no
// reader can see them half made.
class DeferredPixels final : public juce::ImagePixelData
{
public:
    using Handle = juce::ReferenceCountedObjectPtr<DeferredPixels>;

    DeferredPixels(const Header& header, const void* data, size_t size)
        : ImagePixelData(header.format, header.width, header.height),
          bytes(static_cast<const char*>(data), static_cast<const char*>(data) + size)
    {}

    // Decodes the picture unless another thread has started on it.
    void decodeUnlessClaimed()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (state != State::waiting)
                return;
            state = State::decoding;
        }
        auto picture = decodeBytes();
        const std::lock_guard<std::mutex> guard(lock);
        decoded = std::move(picture);
        state = State::done;
        std::vector<char>().swap(bytes);
        finished.notify_all();
    }

    // The decoded picture: decoded here if nobody has started, else waited for.
    const juce::Image& pixels()
    {
        decodeUnlessClaimed();
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [this] { return state == State::done; });
        return decoded;
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return pixels().getPixelData()->createLowLevelContext();
    }

    juce::ImagePixelData::Ptr clone() override { return pixels().getPixelData()->clone(); }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    void initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        pixels().getPixelData()->initialiseBitmapData(bitmap, x, y, mode);
    }

private:
    enum class State
    {
        waiting,
        decoding,
        done
    };

    juce::Image decodeBytes() const
    {
        auto picture = decodePng(bytes.data(), bytes.size());
        if (! picture.isValid() || picture.getWidth() != width || picture.getHeight() != height)
        {
            juce::Logger::writeToLog("editor: a picture of " + juce::String(width) + " x " + juce::String(height)
                                     + " does not decode; drawn transparent");
            return juce::Image(pixelFormat, width, height, true, juce::SoftwareImageType());
        }
        if (picture.getFormat() != pixelFormat)
            picture = picture.convertedToFormat(pixelFormat);
        return picture;
    }

    std::mutex lock;
    std::condition_variable finished;
    State state = State::waiting;
    std::vector<char> bytes;
    juce::Image decoded;
};

// Pictures decoded by a few helper threads, largest first.
struct Batch
{
    std::vector<DeferredPixels::Handle> pictures;
    std::atomic<size_t> next { 0 };
};

// Gone with JUCE (DeletedAtShutdown), made again if a host starts JUCE anew.
class Store : private juce::DeletedAtShutdown
{
public:
    using Key = std::pair<size_t, size_t>;

    ~Store() override
    {
        joinHelpers(false);
        clearSingletonInstance();
    }

    static Key keyOf(const void* data, size_t size)
    {
        return { size, std::hash<std::string_view> {}(std::string_view(static_cast<const char*>(data), size)) };
    }

    juce::Image decode(const void* data, size_t size)
    {
        const auto key = keyOf(data, size);
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (const auto found = pictures.find(key); found != pictures.end())
                return found->second;
        }
        // Decoded outside the lock: another picture need not wait for this one.
        auto picture = isPng(data, size) ? decodePng(data, size) : juce::ImageFileFormat::loadFrom(data, size);
        const std::lock_guard<std::mutex> guard(lock);
        return pictures.emplace(key, std::move(picture)).first->second;
    }

    // Puts each missing PNG in as a deferred picture; returns those to decode
    // and, separately, what is no PNG (decoded in full by the caller).
    std::vector<DeferredPixels::Handle> defer(const std::vector<std::pair<const void*, size_t>>& list,
                                              std::vector<std::pair<const void*, size_t>>& others)
    {
        std::vector<DeferredPixels::Handle> added;
        const std::lock_guard<std::mutex> guard(lock);
        for (const auto& [data, bytes] : list)
        {
            if (data == nullptr || bytes == 0)
                continue;
            const auto key = keyOf(data, bytes);
            if (pictures.count(key) != 0)
                continue;
            if (const auto header = readHeader(data, bytes))
            {
                DeferredPixels::Handle picture(new DeferredPixels(*header, data, bytes));
                pictures.emplace(key, juce::Image(juce::ImagePixelData::Ptr(picture.get())));
                added.push_back(picture);
            }
            else
            {
                others.emplace_back(data, bytes);
            }
        }
        return added;
    }

    void startHelpers(std::vector<DeferredPixels::Handle> list)
    {
        if (list.empty())
            return;
        // Largest first: the longest decode starts at once. What a PNG costs
        // goes with its pixels, not its bytes (a flat picture packs small).
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return std::int64_t(a->width) * a->height > std::int64_t(b->width) * b->height;
        });
        auto batch = std::make_shared<Batch>();
        batch->pictures = std::move(list);
        // A few threads: a plug-in shares the machine with its host.
        const size_t threads =
            std::min<size_t>({ batch->pictures.size(), 4, std::max(1u, std::thread::hardware_concurrency()) });
        joinHelpers(true);
        const std::lock_guard<std::mutex> guard(lock);
        for (size_t t = 0; t < threads; ++t)
        {
            auto done = std::make_shared<std::atomic<bool>>(false);
            helpers.push_back({ std::thread([batch, done] {
                                    for (size_t i = batch->next++; i < batch->pictures.size(); i = batch->next++)
                                        batch->pictures[i]->decodeUnlessClaimed();
                                    done->store(true);
                                }),
                                done });
        }
    }

    // Every picture decoded so far, deferred ones waited for.
    void waitForAll()
    {
        std::vector<juce::Image> all;
        {
            const std::lock_guard<std::mutex> guard(lock);
            for (const auto& entry : pictures)
                all.push_back(entry.second);
        }
        for (const auto& picture : all)
            if (auto* deferred = dynamic_cast<DeferredPixels*>(picture.getPixelData()))
                deferred->pixels();
        joinHelpers(false);
    }

    int count()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(pictures.size());
    }

    JUCE_DECLARE_SINGLETON(Store, false)

private:
    struct Helper
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void joinHelpers(bool finishedOnly)
    {
        std::vector<Helper> leaving;
        {
            const std::lock_guard<std::mutex> guard(lock);
            for (auto it = helpers.begin(); it != helpers.end();)
            {
                if (! finishedOnly || it->done->load())
                {
                    leaving.push_back(std::move(*it));
                    it = helpers.erase(it);
                }
                else
                {
                    ++it;
                }
            }
        }
        for (auto& helper : leaving)
            helper.thread.join();
    }

    std::mutex lock;
    std::map<Key, juce::Image> pictures;
    std::vector<Helper> helpers;
};

JUCE_IMPLEMENT_SINGLETON(Store)
} // namespace

juce::Image decode(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    return Store::getInstance()->decode(data, size);
}

void startDecoding(const std::vector<std::pair<const void*, size_t>>& pictures)
{
    auto* store = Store::getInstance();
    std::vector<std::pair<const void*, size_t>> others;
    store->startHelpers(store->defer(pictures, others));
    for (const auto& [data, bytes] : others)
        store->decode(data, bytes);
}

void decodeAll(const std::vector<std::pair<const void*, size_t>>& pictures)
{
    startDecoding(pictures);
    // This thread helps with what the helpers have not started yet.
    auto* store = Store::getInstance();
    for (const auto& [data, bytes] : pictures)
        if (data != nullptr && bytes > 0)
            if (auto* deferred = dynamic_cast<DeferredPixels*>(store->decode(data, bytes).getPixelData()))
                deferred->pixels();
}

void waitForDecoding()
{
    if (auto* store = Store::getInstanceWithoutCreating())
        store->waitForAll();
}

int size()
{
    auto* store = Store::getInstanceWithoutCreating();
    return store != nullptr ? store->count() : 0;
}
} // namespace KZ::PictureCache
