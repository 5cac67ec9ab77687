/*
 * Finds a picture's embedded bytes by name, from one macro list that expands once into symbol
 * declarations and once into name comparisons, so the two cannot drift apart.
 */
#include "send/editor/SendPictures.h"

// Every picture the build embeds, by the name its atlas has.
#define TESSARIL_SEND_PICTURES(X) X(background) X(gui) X(gui2)

#define TESSARIL_DECLARE_SEND_PICTURE(symbol)                                                                       \
    extern "C" const unsigned char tessaril_send_picture_##symbol[];                                               \
    extern "C" const unsigned char tessaril_send_picture_##symbol##_end[];
TESSARIL_SEND_PICTURES(TESSARIL_DECLARE_SEND_PICTURE)

namespace SendPictures
{
KZ::EmbeddedData get(const juce::String& name)
{
// The symbol's own spelling is the name compared. The size is the distance between the two
// symbols, so the _end symbol must directly follow the picture's last byte.
#define TESSARIL_FIND_SEND_PICTURE(symbol)                                                                          \
    if (name == #symbol)                                                                                           \
        return { tessaril_send_picture_##symbol,                                                                   \
                 static_cast<size_t>(tessaril_send_picture_##symbol##_end - tessaril_send_picture_##symbol) };
    TESSARIL_SEND_PICTURES(TESSARIL_FIND_SEND_PICTURE)
    return {};
}
} // namespace SendPictures
