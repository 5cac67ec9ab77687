/*
 * Paints the captioned button strips of the two sources dialogs into one sheet, taking the regions
 * and captions from their picture tables and skipping a region already painted.
 */
#include "tools/artwork/SourcesArtwork.h"

#include "plugin/editor/sources/SourceDialogPictures.h"
#include "plugin/editor/sources/SourcesSetupPictures.h"
#include "tools/artwork/HelpPages.h"

#include <algorithm>
#include <vector>

namespace SourcesArtwork
{
void paintSourcesSetupPieces(juce::Graphics& g, juce::Typeface::Ptr typeface)
{
    std::vector<juce::Rectangle<int>> painted;
    // Only an identical rectangle counts as painted; overlapping ones are both drawn. For a shared
    // region the caption from the setup list wins, since that list runs first.
    const auto paintOnce = [&](juce::Rectangle<int> region, const char* caption) {
        // The two setup dialogs share some buttons' pictures: painted once.
        if (std::find(painted.begin(), painted.end(), region) != painted.end())
            return;
        painted.push_back(region);
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(region);
        HelpPages::paintButtonStrip(g, region, caption, typeface);
    };
    for (const auto* piece : SourcesSetupPictures::all())
        paintOnce(piece->region, piece->caption);
    for (const auto* piece : SourceDialogPictures::all)
        paintOnce(piece->region, piece->caption);
}
} // namespace SourcesArtwork
