#include "tools/artwork/SourcesArtwork.h"

#include "plugin/editor/sources/SourcesSetupPictures.h"
#include "tools/artwork/HelpPages.h"

namespace SourcesArtwork
{
void paintSourcesSetupPieces(juce::Graphics& g, juce::Typeface::Ptr typeface)
{
    for (const auto* piece : SourcesSetupPictures::all())
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(piece->region);
        HelpPages::paintButtonStrip(g, piece->region, piece->caption, typeface);
    }
}
} // namespace SourcesArtwork
