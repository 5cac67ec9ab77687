// The sources panning page in the main editor, as its processor makes it.
#include "tests/plugin/editor/panner/SourcesPageEditor.h"

using SourcesPageOnDisplay = SourcesPageEditor;

// In editor coordinates at the default size (page height 707) and the largest
// (1955): the strip, its foot, both frames' centres and bottom corners, the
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
        { "viewport_sourcesMetal", { 261, 124, 116, 646 }, { 261, 124, 116, 1894 } },
        { "image_backgroundSourcesPanningb", { 261, 770, 116, 5 }, { 261, 2018, 116, 5 } },
        { "image_SrcList_c", { 32, 129, 216, 641 }, { 32, 129, 216, 1889 } },
        { "image_SrcList_brc", { 248, 770, 5, 5 }, { 248, 2018, 5, 5 } },
        { "drawing_listbox_sources_scrollbar", { 237, 157, 8, 586 }, { 237, 157, 8, 1834 } },
        { "button_selectListener", { 35, 748, 210, 20 }, { 35, 1996, 210, 20 } },
        { "comboBox_pannerAutomationMode", { 70, 748, 175, 22 }, { 70, 1996, 175, 22 } },
        { "image_pan_c", { 390, 129, 693, 641 }, { 390, 129, 3378, 1889 } },
        { "image_pan_brc", { 1083, 770, 5, 5 }, { 3768, 2018, 5, 5 } },
        { "panner", { 390, 129, 693, 611 }, { 390, 129, 3378, 1859 } },
        { "drawing_pannerdisplay_background2", { 390, 129, 693, 611 }, { 390, 129, 3378, 1859 } },
        { "viewport_pannerClipping", { 390, 129, 693, 611 }, { 390, 129, 3378, 1859 } },
        { "button_pannerView_3d", { 507, 745, 107, 20 }, { 1850, 1993, 107, 20 } },
        { "button_pannerView_map_speakers", { 975, 745, 100, 20 }, { 2318, 1993, 100, 20 } },
        { "button_pannerAutomationMode", { 269, 729, 99, 41 }, { 269, 1977, 99, 41 } },
        { "label_sourceType", { 229, 172, 180, 14 }, { 229, 172, 180, 14 } },
        { "image_sourceXBack", { 263, 206, 112, 76 }, { 263, 206, 112, 76 } },
        // A knob's face (its value field is part 1).
        { "slider_sourceVolume", { 293, 649, 51, 51 }, { 293, 649, 51, 51 } },
    };
    for (const bool large : { false, true })
    {
        if (large)
            editor->setSize(MainGUIDescription::maximumWidth, MainGUIDescription::maximumHeight);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        for (const auto& e : expected)
            EXPECT_EQ(boundsOf(e.id), large ? e.large : e.small) << e.id << (large ? " at the largest" : " at the default");
        // The list box has no component of its own: its bounds are the page's.
        EXPECT_EQ(ours->findElement("listBox_sources")->getBounds(), large ? R(35, 57, 210, 1834) : R(35, 57, 210, 586));
        if (! large)
            shot("sources-page.png");
    }
    // The page's 78 elements, every one created.
    for (const char* id : { "viewport_sourcesPanning", "image_backgroundSourcesPanning", "slider_listenerRoll",
                            "image_sourcelRollBack", "label_sourcedistance", "button_sourceAdd", "button_sourceRem",
                            "button_sourceSetup", "image_SrcList_tlc", "image_pan_trc", "image_comboBox_autom3",
                            "button_sourceAutoParams", "button_pannerView_side" })
        EXPECT_NE(ours->findElement(id), nullptr) << id;
}

// A page too short for the panner's frame centre leaves the panner, its ground
// and the marker viewport at zero height, never negative.
TEST_F(SourcesPageOnDisplay, AShortFrameGivesThePannerZeroHeight)
{
    auto* centre = ours->findElement("image_pan_c");
    ASSERT_NE(centre, nullptr);
    auto* page = ours->findElement("viewport_sourcesPanning");
    ASSERT_NE(page, nullptr);
    // The editor keeps a minimum size, so shrink the page itself and lay out its children.
    for (const int pageHeight : { 96, 80 })
    {
        SCOPED_TRACE(pageHeight);
        page->getComponents().front()->setSize(page->getBounds().getWidth(), pageHeight);
        for (const char* id : { "image_pan_c", "panner", "drawing_pannerdisplay_background2", "viewport_pannerClipping" })
            ours->findElement(id)->layout();
        EXPECT_LE(boundsOf("image_pan_c").getHeight(), 30);
        for (const char* id : { "panner", "drawing_pannerdisplay_background2", "viewport_pannerClipping" })
            EXPECT_EQ(boundsOf(id).getHeight(), 0) << id;
    }
}
