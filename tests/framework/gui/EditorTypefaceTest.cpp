// The editors' typeface read from the embedded font without the toolkit's
// system font scan: the same glyphs, advances, kerning and drawn text as the
// toolkit's own typeface for the same data, and an editor that opens never
// scans the system font folders.
#include "framework/gui/EditorTypeface.h"

#include "framework/gui/EditorFont.h"
#include "framework/gui/LookAndFeelCommons.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/ElementsOnDisplay.h"
#include "tests/framework/gui/OpenEditor.h"
#include "tests/support/ChildRole.h"
#include "tests/support/ImageTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The reference for the comparisons: the toolkit's own loader given the very same font bytes, so
// that any difference comes from the reading and not from the font.
juce::Typeface::Ptr toolkitTypeface()
{
    const auto font = KZ::getEditorFontData();
    return juce::Typeface::createSystemTypefaceFor(font.data, font.size);
}

// What the editors set: printable ASCII, Latin-1 and the signs their texts use.
juce::String everyCharacter()
{
    juce::String text;
    // Stops before 0x7f, and the next range begins at 0xa0, which leaves out the control
    // characters in between.
    for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
        text += juce::String::charToString(c);
    for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
        text += juce::String::charToString(c);
    for (const juce::juce_wchar c : { 0x2013, 0x2014, 0x2026, 0x2022, 0x2190, 0x2192, 0x2212, 0x221e, 0x00b5, 0x03a9 })
        text += juce::String::charToString(c);
    return text;
}

} // namespace

// Values are compared exactly, without a tolerance, because both typefaces read the same data and
// even a rounding difference would shift text.
TEST(EditorTypeface, ReadsTheSameGlyphsAdvancesAndKerningAsTheToolkit)
{
    const auto ours = KZ::makeEditorTypeface();
    const auto theirs = toolkitTypeface();
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(ours->getName(), theirs->getName());
    EXPECT_EQ(ours->getStyle(), theirs->getStyle());
    EXPECT_EQ(ours->getAscent(), theirs->getAscent());
    EXPECT_EQ(ours->getDescent(), theirs->getDescent());
    EXPECT_EQ(ours->getHeightToPointsFactor(), theirs->getHeightToPointsFactor());

    const auto text = everyCharacter();
    // The pointer steps by whole characters, not bytes, so those beyond ASCII arrive as single
    // code points.
    for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
    {
        const auto c = juce::String::charToString(*t);
        juce::Array<int> ourGlyphs, theirGlyphs;
        juce::Array<float> ourOffsets, theirOffsets;
        ours->getGlyphPositions(c, ourGlyphs, ourOffsets);
        theirs->getGlyphPositions(c, theirGlyphs, theirOffsets);
        // Stops the test on a mismatch, since outlines of two different glyphs would not be worth
        // comparing. Offsets and shapes only record a failure, so one run lists all the characters
        // concerned.
        ASSERT_EQ(ourGlyphs, theirGlyphs) << c;
        EXPECT_EQ(ourOffsets, theirOffsets) << c;
        juce::Path ourShape, theirShape;
        // The return values are compared too, so both typefaces must agree on whether a glyph has
        // an outline at all.
        EXPECT_EQ(ours->getOutlineForGlyph(ourGlyphs[0], ourShape),
                  theirs->getOutlineForGlyph(theirGlyphs[0], theirShape));
        EXPECT_TRUE(ourShape == theirShape) << c;
    }
    // Kerning: every pair of the printable ASCII letters, digits and signs.
    for (juce::juce_wchar a = 0x20; a < 0x7f; ++a)
        for (juce::juce_wchar b = 0x20; b < 0x7f; ++b)
        {
            const auto pair = juce::String::charToString(a) + juce::String::charToString(b);
            // The single advances were already compared above, so a difference in the width of a
            // pair points to kerning. There are 95 x 95 = 9025 pairs, and stopping at the first
            // bad one keeps the output readable.
            ASSERT_EQ(ours->getStringWidth(pair), theirs->getStringWidth(pair)) << pair;
        }
}

TEST(EditorTypeface, TextInEveryEditorFontDrawsAsWithTheToolkitsTypeface)
{
    const auto ours = KZ::makeEditorTypeface();
    const auto theirs = toolkitTypeface();
    ASSERT_NE(ours, nullptr);
    // Chosen for digits, punctuation and letter sequences such as AV, WA and fi, where spacing
    // errors show most easily.
    const juce::String lines[] = { "Reverb time 2.35 s", "Object 17 - Binaural (HRTF) -6.0 dB",
                                   "Lo/Hi cut: 120 Hz ... 18.5 kHz", "AVWATo fi fl \xc2\xb5s \xc3\xa9t\xc3\xa9" };
    struct Case
    {
        float height, points, kerning, scale;
    } cases[] = { { 14.0f, 12.0f, 0.025f, 1.0f },
                  { 14.0f, 11.0f, 0.025f, 1.0f },
                  { 14.0f, 13.0f, 0.025f, 2.0f },
                  { 14.0f, 13.0f, 0.0f, 1.0f },
                  { 9.0f, 0.0f, 0.0f, 1.5f } };
    for (const auto& k : cases)
        for (const auto& line : lines)
        {
            // Both typefaces go through the same steps, so the face is the only difference between
            // the two fonts. A point size replaces the height set just before; 0 points, as in the
            // last row, keeps the height of 9.
            auto style = [&](juce::Typeface::Ptr face) {
                auto font = juce::Font(face).withHeight(k.height);
                if (k.points > 0.0f)
                    font = font.withPointHeight(k.points);
                font.setExtraKerningFactor(k.kerning);
                return font;
            };
            const juce::Point<int> size(260, 24);
            const auto a = KZ::LookAndFeelCommons::renderSupersampledText(
                line, style(ours), juce::Colours::white, juce::Justification::centredLeft, size, k.scale, 1.3f);
            const auto b = KZ::LookAndFeelCommons::renderSupersampledText(
                line, style(theirs), juce::Colours::white, juce::Justification::centredLeft, size, k.scale, 1.3f);
            EXPECT_TRUE(samePixels(a, b)) << line << " at " << k.points << " pt, scale " << k.scale;

            // The same text again without supersampling, drawn directly by the toolkit, which
            // covers the other way a font reaches the screen. Each Graphics lives in its own
            // block, so drawing has ended before the pixels are compared.
            juce::Image plainA(juce::Image::ARGB, 300, 30, true), plainB(juce::Image::ARGB, 300, 30, true);
            {
                juce::Graphics g(plainA);
                g.setFont(style(ours));
                g.setColour(juce::Colours::white);
                g.drawText(line, plainA.getBounds(), juce::Justification::centred);
            }
            {
                juce::Graphics g(plainB);
                g.setFont(style(theirs));
                g.setColour(juce::Colours::white);
                g.drawText(line, plainB.getBounds(), juce::Justification::centred);
            }
            EXPECT_TRUE(samePixels(plainA, plainB)) << line << " at " << k.points << " pt";
        }
}

// The other process's side: opens an editor, draws text in its font and in the
// toolkit's default font under its look, then says whether the font folder
// given to the toolkit had been scanned by then.
TEST(EditorTypeface, DISABLED_OpenEditorRole)
{
    // Both variables are set by the test below when it starts this role in another process. The
    // DISABLED_ prefix keeps it out of normal runs, and without the variables it skips, so it
    // never deletes a folder nobody handed to it.
    const char* folderText = std::getenv("JUCE_FONT_PATH");
    const char* resultText = std::getenv("TESSARIL_FONT_TEST_RESULT");
    if (folderText == nullptr || resultText == nullptr || ! DisplayTesting::hasDisplay())
        GTEST_SKIP();
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 300, 100, true);
        d.addDescriptor<KZ::OGLTargetDescriptor>("texts");
        KZ::LabelDescription caption;
        caption.id = "label_caption";
        caption.references = { "" };
        caption.layout = ElementsOnDisplay::at(20, 20, 220, 44);
        caption.lines = { "Room size", "Early reflections" };
        caption.textColour = juce::Colour(0xffe8ecf0);
        caption.textures = { { "texts", { 0, 0, 440, 88 }, 0 } };
        d.labels = { caption };
    };
    {
        OpenEditor open(processor);
        ASSERT_NE(open.ours, nullptr);
        // The editor has to be on screen and painted before the fonts are examined, as a scan
        // could be set off by drawing as well as by opening.
        open.shot("font-scan-editor");
        juce::Image image(juce::Image::ARGB, 200, 40, true);
        juce::Graphics g(image);
        g.setFont(open.ours->font);
        g.drawText("Editor font", image.getBounds(), juce::Justification::centred);
        // The default fonts are asked for by name and style rather than as loaded data, the kind
        // of request that could make the toolkit search its folders. They are drawn under the
        // editor's look while it is still open.
        g.setFont(juce::Font(12.0f));
        g.drawText("Default font", image.getBounds(), juce::Justification::centredLeft);
        g.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), "Bold", 13.0f));
        g.drawText("Bold default", image.getBounds(), juce::Justification::centredRight);
        // Once the folder is gone only an earlier scan can still name its font.
        ASSERT_TRUE(juce::File(folderText).deleteRecursively());
        // Asking for all names may itself start a scan, so it must come after the folder is
        // deleted. The closing "end" line marks that the role got this far.
        juce::File(resultText).replaceWithText(juce::Font::findAllTypefaceNames().joinIntoString("\n") + "\nend\n");
    }
}

TEST(EditorTypeface, AnOpeningEditorScansNoSystemFontFolder)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const auto folder = juce::File::createTempFile("fonts");
    ASSERT_TRUE(folder.createDirectory());
    const auto data = KZ::getEditorFontData();
    // The bait is the editor font itself, stored as a file: a scan of this folder would add its
    // family name to the toolkit's list.
    ASSERT_TRUE(folder.getChildFile("editor.otf").replaceWithData(data.data, data.size));
    // Placed beside the folder and not in it, because the other process deletes the folder before
    // it writes the result.
    const auto result = folder.getSiblingFile(folder.getFileName() + ".result");
    // Runs in a process of its own, since earlier tests in this one may already have made the
    // toolkit scan, and a list once built would hide what opening an editor does.
    EXPECT_TRUE(ChildRole::run(
        "EditorTypeface.DISABLED_OpenEditorRole",
        { { "JUCE_FONT_PATH", folder.getFullPathName() }, { "TESSARIL_FONT_TEST_RESULT", result.getFullPathName() } }));
    const auto names = juce::StringArray::fromLines(result.loadFileAsString());
    folder.deleteRecursively();
    result.deleteFile();
    // Checked before the name: a result that is missing or cut short would also lack the font and
    // would pass the next line without proving anything.
    ASSERT_TRUE(names.contains("end"));
    EXPECT_FALSE(names.contains("Inter")) << names.joinIntoString(", ");
}
