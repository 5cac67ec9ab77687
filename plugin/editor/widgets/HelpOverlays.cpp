/*
 * Lays the tutorial over the editor as a viewport that holds three navigation buttons and one
 * composed picture. show() builds the viewport and buttons once; showPage() then limits the page
 * number, switches the editor to the page being explained and calls showPicture(), which paints
 * shade, window and text box into a single image. showPicture() notes the layout it painted for,
 * and followLayout() compares that with the present one to decide whether to paint again. The
 * global setting decides whether an unforced show() does anything, and close() updates it.
 */
#include "plugin/editor/widgets/HelpOverlays.h"

#include "framework/core/SettingsFile.h"
#include "framework/core/UserFolders.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/PictureCache.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLComponent.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/editor/widgets/HelpOverlayLayout.h"
#include "plugin/editor/widgets/WidgetIds.h"
#include "plugin/processor/PluginProcessor.h"

#include <algorithm>

namespace
{
constexpr const char* viewportId = WidgetIds::srcOverViewport;
constexpr const char* pictureId = WidgetIds::srcOverBackImage;

using Anchors = std::vector<const KZ::AlignerReference*>;

juce::Rectangle<int> anchorBounds(const Anchors& anchors)
{
    // Only the first reference counts; with none, or a null one, the element gets an empty
    // rectangle.
    return ! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds() : juce::Rectangle<int>();
}

juce::Image embeddedPage(int page)
{
    const auto data = MainPictures::get(HelpOverlayLayout::pictureName(page));
    return KZ::PictureCache::decode(data.data, data.size);
}

// Where the text box goes: in the free band beside the window (below, above,
// right or left of it) with the most room that holds the box, else in the
// largest; centred there and kept inside the editor.
juce::Rectangle<int> placeTextBox(juce::Rectangle<int> area, juce::Rectangle<int> window, juce::Point<int> size)
{
    const auto box = juce::Rectangle<int>(size.x, size.y);
    if (window.isEmpty())
        return box.withCentre(area.getCentre());
    // Each band spans the area's full width or height, so neighbouring bands overlap in the
    // corners. A window that touches an edge leaves an empty band there.
    const juce::Rectangle<int> bands[] = {
        area.withTop(window.getBottom()), area.withBottom(window.getY()), area.withLeft(window.getRight()),
        area.withRight(window.getX()),
    };
    constexpr int gap = 20;
    const juce::Rectangle<int>* best = nullptr;
    const juce::Rectangle<int>* largest = &bands[0];
    // Widened before multiplying, so that large areas cannot overflow an int.
    const auto room = [](const juce::Rectangle<int>& r) { return static_cast<juce::int64>(r.getWidth()) * r.getHeight(); };
    for (const auto& band : bands)
    {
        if (room(band) > room(*largest))
            largest = &band;
        // Example: area 1000 x 600, window at (100, 50) sized 300 x 200, box 750 x 200. The box
        // needs 790 x 240 with its gaps. The right band is the largest (600 x 600) but too narrow;
        // the one below (1000 x 350) fits, so the box is centred at (500, 425).
        if (band.getWidth() >= size.x + 2 * gap && band.getHeight() >= size.y + 2 * gap
            && (best == nullptr || room(band) > room(*best)))
            best = &band;
    }
    // When no band fits, the box may cover part of the window. constrainedWithin() moves it back
    // inside the area and limits its size to the area's.
    const auto placed = box.withCentre((best != nullptr ? *best : *largest).getCentre());
    return placed.constrainedWithin(area);
}
} // namespace

juce::PropertiesFile::Options HelpOverlays::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = PluginProcessor::productName;
    options.filenameSuffix = "globalsettings";
    options.folderName = "Morvane Audio";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // A change is written only after this delay; the destructor writes one that is still waiting.
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File HelpOverlays::globalSettingsFile()
{
    const auto options = settingsOptions();
    return KZ::userConfigFolder().getChildFile(options.folderName).getChildFile(options.applicationName + "."
                                                                                + options.filenameSuffix);
}

HelpOverlays::HelpOverlays(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p)
{
    pagePicture = embeddedPage;
    // An unreadable file reads as empty, so the tutorial then shows.
    if (! getSettings().containsKey(settingsKey))
        getSettings().setValue(settingsKey, true);
    // The tour opens with the editor on its first page: decoded while the editor builds.
    if (getSettings().getBoolValue(settingsKey))
    {
        const auto first = MainPictures::get(HelpOverlayLayout::pictureName(1));
        KZ::PictureCache::startDecoding({ { first.data, static_cast<size_t>(first.size) } });
    }
}

HelpOverlays::~HelpOverlays()
{
    if (settings != nullptr)
        settings->saveIfNeeded();
}

juce::PropertiesFile& HelpOverlays::getSettings()
{
    // Opened on first use and kept, so references handed out stay valid as long as this object.
    if (settings == nullptr)
        settings = KZ::openSettingsFile(globalSettingsFile(), settingsOptions());
    return *settings;
}

void HelpOverlays::show(bool force)
{
    if (! getSettings().getBoolValue(settingsKey) && ! force)
        return;
    // Turning the setting on again makes later unforced calls show the tour too, until it is
    // closed.
    if (force)
        getSettings().setValue(settingsKey, true);
    // The tour is already open: building it again would repeat the viewport and buttons, so only
    // the current page is renewed.
    if (editor.findElement(viewportId) != nullptr)
    {
        showPage();
        return;
    }

    KZ::ViewportDescription viewport;
    viewport.id = viewportId;
    viewport.references = { "" };
    viewport.depth = 500;
    viewport.layout = [](int, const Anchors& anchors) { return anchorBounds(anchors); };
    auto* created = editor.createElementAndLayout<KZ::GUIViewport>(viewport);
    // OpenGL draws the whole tour (shade, box, buttons): its components' repaints
    // would have the toolkit composite the editor's whole area for nothing.
    if (created != nullptr && editor.isUsingOpenGL())
        for (auto* component : created->getComponents())
            KZ::OpenGLComponent::keepRepaintsFromSurface(*component);

    for (const auto& nav : HelpOverlayLayout::navigationButtons)
    {
        // A juce::String, so the comparisons below compare the text and not the pointers.
        const juce::String id(nav.id);
        KZ::ButtonDescription button;
        button.id = id;
        button.parent = viewportId;
        button.references = { viewportId };
        button.depth = 503;
        button.textures = { { "auth", nav.region, 1 } };
        button.frameCount = 1;
        // Distances of the left edges from the viewport's right edge. In a viewport 1000 wide,
        // back covers 800 to 830, forward 850 to 880 and close 900 to 960.
        const int fromRight = id == WidgetIds::overBackButton ? 200 : id == WidgetIds::overFwdButton ? 150 : 100;
        const int width = id == WidgetIds::overCloseButton ? 60 : 30;
        button.layout = [fromRight, width](int, const Anchors& anchors) {
            const auto r = anchorBounds(anchors);
            // Relative to the viewport, the buttons' parent, so only its size is used and not its
            // position.
            return juce::Rectangle<int>(r.getWidth() - fromRight, r.getHeight() - 40, width, 20);
        };
        button.setup = [this, id](KZ::GUIButton& b) {
            b.clicked.connect(this, [this, id](const juce::MouseEvent&) {
                if (id == WidgetIds::overBackButton)
                    back();
                else if (id == WidgetIds::overFwdButton)
                    forward();
                else
                    close();
            });
        };
        editor.createElementAndLayout<KZ::GUIButton>(button);
    }
    showPage();
}

void HelpOverlays::back()
{
    // At either end the number stays the same, but the page is still shown anew.
    page = std::max(1, page - 1);
    showPage();
}

void HelpOverlays::forward()
{
    page = std::min(HelpOverlayLayout::numPages, page + 1);
    showPage();
}

void HelpOverlays::switchEditorPage(const char* buttonId)
{
    auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement(buttonId));
    if (button == nullptr)
        return;
    auto& inner = button->getInnerButton();
    const auto now = juce::Time::getCurrentTime();
    // The button's click path takes a mouse event, so one is made up: main mouse source, position
    // zero, a single click without dragging.
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &inner, &inner, now, {}, now, 1, false);
    // As if the user had pressed the page's button.
    button->toggledByClick(true, event);
}

void HelpOverlays::showPage()
{
    page = juce::jlimit(1, HelpOverlayLayout::numPages, page);
    if (dynamic_cast<KZ::GUIImage*>(editor.findElement(pictureId)) != nullptr)
        editor.removeElement(pictureId, false);
    const auto picture = pagePicture ? pagePicture(page) : juce::Image();
    // Must come before the picture is composed: explainedArea() reads element bounds, which should
    // be those of the page now in view. Pages 1 to 6 belong to the source page, 7 and 8 to the
    // reverb page.
    switchEditorPage(page <= 6 ? MainFrameIds::sourceHandlingWindowButton : MainFrameIds::reverbParamWindowButton);

    const struct
    {
        const char* id;
        bool usable;
    } arrows[] = { { WidgetIds::overFwdButton, page < HelpOverlayLayout::numPages },
                   { WidgetIds::overBackButton, page > 1 } };
    for (const auto& arrow : arrows)
        if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement(arrow.id)))
        {
            button->setAlpha(arrow.usable ? 1.0f : 0.5f);
            // No clicks past the ends.
            button->setInteractive(arrow.usable);
        }

    // Kept so that followLayout() can compose again at a new size without fetching the page's
    // picture again.
    boxPicture = picture;
    showPicture();
}

juce::Rectangle<int> HelpOverlays::explainedArea() const
{
    juce::Rectangle<int> explained;
    // Ids without an element are skipped. If none is found the result is empty, and the page is
    // then shown without a window.
    for (const char* id : HelpOverlayLayout::explainedElements(page))
        if (auto* element = editor.findElement(id))
        {
            const auto bounds = element->getBoundsInEditor();
            explained = explained.isEmpty() ? bounds : explained.getUnion(bounds);
        }
    return explained;
}

void HelpOverlays::showPicture()
{
    // Needed here as well as in showPage(), because followLayout() comes straight to this method
    // with the old picture still up.
    if (dynamic_cast<KZ::GUIImage*>(editor.findElement(pictureId)) != nullptr)
        editor.removeElement(pictureId, false);
    if (editor.findElement(viewportId) == nullptr)
        return;

    // Two pixels per editor pixel, as the box was painted, or fewer where the
    // editor is larger than a texture may be.
    const auto area = editor.getLayoutArea();
    // These two values are what followLayout() compares against, so they must be exactly what this
    // picture is painted from.
    composedArea = area;
    composedFor = explainedArea();
    // Example: elements at (0, 100) sized 200 x 50 grow by 6 on each side to (-6, 94), 212 x 62,
    // and are cut at the editor's left edge to (0, 94), 206 x 62.
    window = composedFor.isEmpty()
                 ? juce::Rectangle<int>()
                 : composedFor.expanded(HelpOverlayLayout::windowMargin).getIntersection(area);
    textBox = placeTextBox(area, window, { boxPicture.getWidth() / 2, boxPicture.getHeight() / 2 });
    // An area 1600 wide would allow 2.56 and gets 2; one 2560 wide gets 1.6, which makes the
    // picture 4096 wide. The lower limit of 1 avoids dividing by zero.
    const float k = std::min({ 2.0f, 4096.0f / static_cast<float>(std::max(1, area.getWidth())),
                               4096.0f / static_cast<float>(std::max(1, area.getHeight())) });
    juce::Image picture(juce::Image::ARGB, std::max(1, juce::roundToInt(area.getWidth() * k)),
                        std::max(1, juce::roundToInt(area.getHeight() * k)), true);
    {
        juce::Graphics g(picture);
        g.addTransform(juce::AffineTransform::scale(k));
        juce::Path layer;
        layer.addRectangle(area.toFloat());
        if (! window.isEmpty())
        {
            layer.addRoundedRectangle(window.toFloat(), HelpOverlayLayout::windowRadius);
            // With the even-odd rule the inner rectangle becomes a hole in the outer one; with
            // non-zero winding the shade would cover the window too.
            layer.setUsingNonZeroWinding(false);
        }
        g.setColour(HelpOverlayLayout::shade);
        g.fillPath(layer);
        if (! window.isEmpty())
        {
            g.setColour(juce::Colour(0xe666ccff));
            // Reduced by half the line width, so that the 2 pixel frame stays within the window.
            g.drawRoundedRectangle(window.toFloat().reduced(1.0f), HelpOverlayLayout::windowRadius, 2.0f);
        }
        // The box unstretched: its pixels land one to one at two pixels per editor pixel.
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(boxPicture, textBox.toFloat());
    }

    KZ::ImageDescription image;
    image.id = pictureId;
    image.parent = viewportId;
    image.references = { viewportId };
    // The picture is created anew for each page, after the buttons, so the lower depth (500
    // against their 503) has to keep it beneath them.
    image.depth = 500;
    image.placement = juce::RectanglePlacement::stretchToFit;
    image.layout = [](int, const Anchors& anchors) { return anchorBounds(anchors).withZeroOrigin(); };
    image.setup = [picture](KZ::GUIImage& element) { element.setImage(picture, "hlabels"); };
    editor.createElementAndLayout<KZ::GUIImage>(image);
}

void HelpOverlays::followLayout()
{
    // A resized editor or a moved part gets its picture again.
    if (editor.findElement(viewportId) == nullptr)
        return;
    // Runs every frame, so the costly painting happens only when the area or the explained bounds
    // differ from those painted.
    if (editor.getLayoutArea() != composedArea || explainedArea() != composedFor)
        showPicture();
}

void HelpOverlays::close()
{
    getSettings().setValue(settingsKey, juce::String());
    // Pages 1 to 6 leave the editor on the source page; when getMode() is true the user is taken
    // to the reverb page instead. The page number is kept, so a later show() on this object
    // resumes there.
    if (processor.getMode())
        switchEditorPage(MainFrameIds::reverbParamWindowButton);
    editor.removeElement(viewportId, false);
}
