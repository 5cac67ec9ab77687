// The sources panning page in the main editor, as its processor makes it.
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "tests/plugin/editor/panner/SourcesPageEditor.h"

#include <set>

using SourcesPageOnDisplay = SourcesPageEditor;

// In editor coordinates at the default size (page height 707), and in a
// 3800 x 2055 area (page height 1955) by axis at the widest and the tallest
// window: the strip, its foot, both frames' centres and bottom corners, the
// list and the button under it, the panner with its ground, its marker
// viewport and the view buttons under it, and a knob with its value field.
TEST_F(SourcesPageOnDisplay, ElementsSitWhereThePageRulesPutThem)
{
    using R = juce::Rectangle<int>;
    const struct
    {
        const char* id;
        R small, large;
    } expected[] = {
        { SourcesPageIds::sourcesMetalViewport, { 261, 124, 116, 646 }, { 261, 124, 116, 1894 } },
        { SourcesPageIds::backgroundSourcesPanningbImage, { 261, 770, 116, 5 }, { 261, 2018, 116, 5 } },
        { SourcesPageIds::srcListCImage, { 32, 129, 216, 641 }, { 32, 129, 216, 1889 } },
        { SourcesPageIds::srcListBrcImage, { 248, 770, 5, 5 }, { 248, 2018, 5, 5 } },
        { SourcesPageIds::listboxSourcesScrollbarDrawing, { 237, 157, 8, 586 }, { 237, 157, 8, 1834 } },
        { SourcesPageIds::selectListenerButton, { 35, 748, 210, 20 }, { 35, 1996, 210, 20 } },
        { SourcesPageIds::pannerAutomationModeComboBox, { 70, 748, 175, 22 }, { 70, 1996, 175, 22 } },
        { SourcesPageIds::panCImage, { 390, 129, 693, 641 }, { 390, 129, 3378, 1889 } },
        { SourcesPageIds::panBrcImage, { 1083, 770, 5, 5 }, { 3768, 2018, 5, 5 } },
        { "panner", { 390, 129, 693, 611 }, { 390, 129, 3378, 1859 } },
        { SourcesPageIds::pannerdisplayBackground2Drawing, { 390, 129, 693, 611 }, { 390, 129, 3378, 1859 } },
        { SourcesPageIds::pannerClippingViewport, { 390, 129, 693, 611 }, { 390, 129, 3378, 1859 } },
        { SourcesPageIds::pannerView3dButton, { 507, 745, 107, 20 }, { 1850, 1993, 107, 20 } },
        { SourcesPageIds::pannerViewMapSpeakersButton, { 975, 745, 100, 20 }, { 2318, 1993, 100, 20 } },
        { SourcesPageIds::pannerAutomationModeButton, { 269, 729, 99, 41 }, { 269, 1977, 99, 41 } },
        { SourcesPageIds::sourceTypeLabel, { 229, 172, 180, 14 }, { 229, 172, 180, 14 } },
        { SourcesPageIds::sourceXBackImage, { 263, 206, 112, 76 }, { 263, 206, 112, 76 } },
        // A knob's face (its value field is part 1).
        { SourcesPageIds::sourceVolumeSlider, { 293, 649, 51, 51 }, { 293, 649, 51, 51 } },
    };
    for (const auto& size : layoutSizes)
    {
        SCOPED_TRACE(size.name);
        resizeTo(size);
        ASSERT_EQ(ours->getContentZoom(), 1.0f);
        for (const auto& e : expected)
            EXPECT_EQ(boundsOf(e.id), size.expected(e.small, e.large)) << e.id;
        // The list box has no component of its own: its bounds are the page's.
        EXPECT_EQ(ours->findElement(SourcesPageIds::sourcesList)->getBounds(),
                  size.expected(R(35, 57, 210, 586), R(35, 57, 210, 1834)));
        if (! size.wide && ! size.tall)
            shot("sources-page.png");
    }
    // The page's 78 elements, every one created.
    for (const char* id :
         { SourcesPageIds::sourcesPanningViewport, SourcesPageIds::backgroundSourcesPanningImage,
           SourcesPageIds::listenerRollSlider, SourcesPageIds::sourcelRollBackImage,
           SourcesPageIds::sourcedistanceLabel, SourcesPageIds::sourceAddButton, SourcesPageIds::sourceRemButton,
           SourcesPageIds::sourceSetupButton, SourcesPageIds::srcListTlcImage, SourcesPageIds::panTrcImage,
           SourcesPageIds::comboBoxAutom3Image, SourcesPageIds::sourceAutoParamsButton,
           SourcesPageIds::pannerViewSideButton })
        EXPECT_NE(ours->findElement(id), nullptr) << id;
}

// The knobs show their value with the page's decimals, trailing zeros kept (a
// column of values lines up), and 0 while nothing is selected, disabled.
TEST_F(SourcesPageOnDisplay, KnobsShowTheirDecimalsAndZeroWithNothingSelected)
{
    auto& sources = processor.getSourcesManager();
    auto& panner = processor.getPannerManager();
    const auto& room = sources.getModel();
    sources.setObjectPositionXY(0, 0, 2.0f / room.getRoomWidth(), 1.5f / room.getRoomLength());
    panner.clearSelection(true);
    panner.select(0, 0, true, true);
    settle();
    const auto fieldText = [&](const char* id) {
        auto* knob = find<KZ::GUISlider>(id);
        EXPECT_NE(knob, nullptr) << id;
        return knob != nullptr && knob->getTextField() != nullptr ? knob->getTextField()->textEditor.getText() : juce::String();
    };
    EXPECT_EQ(fieldText(SourcesPageIds::sourceXSlider), "2.0 m");
    EXPECT_EQ(fieldText(SourcesPageIds::sourceYSlider), "1.5 m");
    EXPECT_EQ(fieldText(SourcesPageIds::sourceVolumeSlider), "0.0 dB");
    EXPECT_EQ(fieldText(SourcesPageIds::sourcedrywetSlider), "0 %");

    panner.clearSelection(true);
    settle();
    for (const char* id :
         { SourcesPageIds::sourceXSlider, SourcesPageIds::sourceYSlider, SourcesPageIds::sourceZSlider })
    {
        EXPECT_EQ(fieldText(id), "0.0 m") << id;
        EXPECT_FALSE(find<KZ::GUISlider>(id)->isEnabledState()) << id;
    }
    shot("sources-knobs-nothing-selected.png");
}

// A page too short for the panner's frame centre leaves the panner, its ground
// and the marker viewport at zero height, never negative.
TEST_F(SourcesPageOnDisplay, AShortFrameGivesThePannerZeroHeight)
{
    auto* centre = ours->findElement(SourcesPageIds::panCImage);
    ASSERT_NE(centre, nullptr);
    auto* page = ours->findElement(SourcesPageIds::sourcesPanningViewport);
    ASSERT_NE(page, nullptr);
    // The editor keeps a minimum size, so shrink the page itself and lay out its children.
    for (const int pageHeight : { 96, 80 })
    {
        SCOPED_TRACE(pageHeight);
        page->getComponents().front()->setSize(page->getBounds().getWidth(), pageHeight);
        for (const char* id : { SourcesPageIds::panCImage, "panner", SourcesPageIds::pannerdisplayBackground2Drawing,
                                SourcesPageIds::pannerClippingViewport })
            ours->findElement(id)->layout();
        EXPECT_LE(boundsOf(SourcesPageIds::panCImage).getHeight(), 30);
        for (const char* id :
             { "panner", SourcesPageIds::pannerdisplayBackground2Drawing, SourcesPageIds::pannerClippingViewport })
            EXPECT_EQ(boundsOf(id).getHeight(), 0) << id;
    }
}

namespace
{
float luminance(juce::Colour c)
{
    return 0.299f * c.getFloatRed() * 255.0f + 0.587f * c.getFloatGreen() * 255.0f + 0.114f * c.getFloatBlue() * 255.0f;
}
} // namespace

// The knob captions are black on the metal: every row of a caption's box
// needs a light ground behind it, where a plate reaches up into the box too,
// and the caption itself is drawn. The mode button shows its picture above
// the caption, which sits inside the button and names the mode.
TEST_F(SourcesPageOnDisplay, CaptionsStandOnLightMetalAndTheModeButtonShowsItsCaption)
{
    for (int k = 0; k < 3; ++k)
        ours->frameTick();
    const auto image = shot("sources-page-strip.png");
    ASSERT_TRUE(image.isValid());
    const auto pixel = [&](int x, int y) { return image.getPixelAt(x, y); };
    for (const char* id :
         { SourcesPageIds::sourceXLabel, SourcesPageIds::sourceYLabel, SourcesPageIds::sourceZLabel,
           SourcesPageIds::sourcedrywetLabel, SourcesPageIds::sourcespreadLabel, SourcesPageIds::sourceVolumeLabel })
    {
        const auto box = boundsOf(id);
        ASSERT_FALSE(box.isEmpty()) << id;
        float darkest = 255.0f;
        for (int y = box.getY(); y < box.getBottom(); ++y)
        {
            float lightest = 0.0f;
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                lightest = std::max(lightest, luminance(pixel(x, y)));
                darkest = std::min(darkest, luminance(pixel(x, y)));
            }
            EXPECT_GE(lightest, 90.0f) << id << " row " << y - box.getY();
        }
        EXPECT_LT(darkest, 60.0f) << id << ": no caption drawn";
    }

    auto* caption = find<KZ::GUILabel>(SourcesPageIds::sourceTypeLabel);
    ASSERT_NE(caption, nullptr);
    ASSERT_FALSE(caption->lineLabels.empty());
    EXPECT_EQ(caption->lineLabels.front()->getText(), "Room Related");
    const auto button = boundsOf(SourcesPageIds::sourceTypeButton);
    const auto text = boundsOf(SourcesPageIds::sourceTypeLabel).getIntersection(button);
    EXPECT_EQ(text.getHeight(), 14);
    EXPECT_GE(text.getWidth(), 90);
    // The caption in the accent colour on a dark window.
    int accentPixels = 0;
    for (int y = text.getY(); y < text.getBottom(); ++y)
        for (int x = text.getX(); x < text.getRight(); ++x)
            accentPixels += pixel(x, y).getBlue() > pixel(x, y).getRed() + 60 ? 1 : 0;
    EXPECT_GT(accentPixels, 20);
    // Above it the picture: more than a flat plate.
    std::set<juce::uint32> colours;
    for (int y = button.getY() + 3; y < text.getY() - 2; ++y)
        for (int x = button.getX() + 3; x < button.getRight() - 3; ++x)
            colours.insert(pixel(x, y).getARGB());
    EXPECT_GT(colours.size(), 40u);
}

// The list and panner frames stretch the centre of the reverb page's lower
// panel picture: it must be plain ground, no band or well of that page.
TEST(SourcesPagePictures, TheFramesCentrePieceIsPlain)
{
    const auto data = MainPictures::get("RevBack");
    const auto sheet = juce::ImageFileFormat::loadFrom(data.data, data.size);
    ASSERT_TRUE(sheet.isValid());
    // "RevBack" (10, 632, 2066, 610), as the frame pieces cut it.
    const juce::Rectangle<int> centre { 10, 632, 2066, 610 };
    // The panel's rounded corners reach 20 pixels into the centre's corners.
    for (int x = centre.getX() + 20; x < centre.getRight() - 20; x += 97)
        for (int y = centre.getY() + 1; y < centre.getBottom(); ++y)
        {
            const float step = std::abs(luminance(sheet.getPixelAt(x, y)) - luminance(sheet.getPixelAt(x, y - 1)));
            ASSERT_LE(step, 2.0f) << "an edge at " << x << ", " << y;
        }
}
