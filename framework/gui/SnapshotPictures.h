#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace KZ
{
// Finished snapshot pictures (a label's lines at a scale) shared by every
// editor of the process, so that an editor opened again, or a second
// instance's, finds the pictures of its unchanged texts instead of drawing
// them again. The key names everything the picture is drawn from. The most
// recently used pictures are kept up to a byte budget, until JUCE shuts down.
// Thread-safe; the pictures are never written to.
namespace SnapshotPictures
{
// The picture stored under `key`, or an invalid image.
juce::Image find(const juce::String& key);
void store(const juce::String& key, const juce::Image& picture);
// The pictures kept and their bytes (for tests).
int size();
size_t bytes();
// Forgets every picture (for tests).
void clear();
// The budget; the oldest pictures go first when a new one passes it.
constexpr size_t byteBudget = 24u * 1024u * 1024u;
} // namespace SnapshotPictures
} // namespace KZ
