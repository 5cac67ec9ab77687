#include "plugin/editor/frame/MainPictures.h"

#define TESSARIL_PICTURE(symbol)                                                                                    \
    extern "C" const unsigned char tessaril_picture_##symbol[];                                                    \
    extern "C" const unsigned char tessaril_picture_##symbol##_end[];
TESSARIL_PICTURE(background)
TESSARIL_PICTURE(RevBack)
TESSARIL_PICTURE(SrcBack)
TESSARIL_PICTURE(KnobS)
TESSARIL_PICTURE(Knob360)
TESSARIL_PICTURE(KnobL)
TESSARIL_PICTURE(sourcenums)
TESSARIL_PICTURE(gui)
TESSARIL_PICTURE(gui2)
TESSARIL_PICTURE(resize)
TESSARIL_PICTURE(auth)
#undef TESSARIL_PICTURE

namespace MainPictures
{
KZ::EmbeddedData get(const juce::String& name)
{
#define TESSARIL_PICTURE(symbol)                                                                                    \
    if (name == #symbol)                                                                                           \
        return { tessaril_picture_##symbol,                                                                        \
                 static_cast<size_t>(tessaril_picture_##symbol##_end - tessaril_picture_##symbol) };
    TESSARIL_PICTURE(background)
    TESSARIL_PICTURE(RevBack)
    TESSARIL_PICTURE(SrcBack)
    TESSARIL_PICTURE(KnobS)
    TESSARIL_PICTURE(Knob360)
    TESSARIL_PICTURE(KnobL)
    TESSARIL_PICTURE(sourcenums)
    TESSARIL_PICTURE(gui)
    TESSARIL_PICTURE(gui2)
    TESSARIL_PICTURE(resize)
    TESSARIL_PICTURE(auth)
#undef TESSARIL_PICTURE
    return {};
}
} // namespace MainPictures
