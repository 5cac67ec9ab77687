/*
 * Finds embedded picture bytes by name. One X-macro list drives both the symbol declarations and
 * the lookup, so a picture added to the list gets both, and the link then needs its two symbols.
 */
#include "plugin/editor/frame/MainPictures.h"

// Every picture the build embeds, by the name its atlas has (the help
// overlays' pages by their own names).
#define TESSARIL_MAIN_PICTURES(X)                                                                                   \
    X(background) X(RevBack) X(SrcBack) X(KnobS) X(Knob360) X(KnobL) X(sourcenums) X(gui) X(gui2) X(resize) X(auth)      \
        X(tutorial1) X(tutorial2) X(tutorial3) X(tutorial4) X(tutorial5) X(tutorial6) X(tutorial7) X(tutorial8)

// Start and end are separate C symbols without mangling; the array itself carries no size.
#define TESSARIL_DECLARE_PICTURE(symbol)                                                                            \
    extern "C" const unsigned char tessaril_picture_##symbol[];                                                    \
    extern "C" const unsigned char tessaril_picture_##symbol##_end[];
TESSARIL_MAIN_PICTURES(TESSARIL_DECLARE_PICTURE)

namespace MainPictures
{
KZ::EmbeddedData get(const juce::String& name)
{
// `#symbol` turns the list entry into the text compared, case included. The size is the distance
// between the two symbols.
#define TESSARIL_FIND_PICTURE(symbol)                                                                               \
    if (name == #symbol)                                                                                           \
        return { tessaril_picture_##symbol,                                                                        \
                 static_cast<size_t>(tessaril_picture_##symbol##_end - tessaril_picture_##symbol) };
    // Expands to one `if` per picture; an unknown name falls through to the empty result.
    TESSARIL_MAIN_PICTURES(TESSARIL_FIND_PICTURE)
    return {};
}
} // namespace MainPictures
