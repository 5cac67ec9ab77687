#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace KZ
{
// Decoded pictures shared by every editor of the process: an editor opened
// again (or a second instance's) finds its PNGs decoded. Keyed by the bytes
// themselves, not their address, so data freed and reused elsewhere never
// finds a stale picture. Editors embed a fixed set of pictures, one entry
// each, kept until JUCE shuts down. Thread-safe; the images are never written
// to (every user draws into pictures of its own).
namespace PictureCache
{
// The picture `data` decodes to; invalid for no data or data that is no picture.
juce::Image decode(const void* data, size_t size);
// Decodes every picture of the list not decoded yet, a few at a time on
// threads of their own, and returns once all are in the cache: an editor's
// first opening waits for its largest picture rather than for all in turn.
void decodeAll(const std::vector<std::pair<const void*, size_t>>& pictures);
// As decodeAll, but returns at once: a PNG whose header reads well is in the
// cache straight away as an image of its size and format, and the first
// reader of its pixels (drawing, copying, uploading) waits for its decode
// only, or decodes it itself if no helper has started on it. A picture that
// fails to decode reads as transparent. The bytes are copied.
void startDecoding(const std::vector<std::pair<const void*, size_t>>& pictures);
// Waits until no picture is left to decode (for tests and shutdown).
void waitForDecoding();
// Pictures decoded or being decoded so far (for tests).
int size();
} // namespace PictureCache
} // namespace KZ
