#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class SourcesManager;

// What the user's new sources and objects start with, so that each can be
// told apart and grabbed in the panner: a colour of its own and a place of its
// own around the listener. The model's own ways of making sources (the first
// source of an instance, Classic mode, a restore, a layout file) set their
// colours and places themselves. Message thread.
namespace SourceDefaults
{
// Bright, saturated colours for the dark look; the first is the first source's.
const std::vector<juce::Colour>& palette();
// The first palette colour no source has yet; when every one is taken, the
// palette goes round again with the number of sources.
juce::Colour nextColour(const SourcesManager& sources);

// Free places for `count` new objects in a room of width x length (metres,
// X and Y): on rings around the listener, straight ahead first, then left and
// right in turn (positive azimuth lies to the left, at smaller X), each
// keeping clear of `taken`, of the listener and of the places chosen before
// it. Where no place keeps clear, the one farthest from all others.
std::vector<juce::Point<float>> choosePlaces(const std::vector<juce::Point<float>>& taken,
                                             juce::Point<float> listener, float width, float length, int count);
// How far apart (metres) chosen places keep when they can.
float clearance(float width, float length);

// Moves the objects from `first` on of the source onto free places (X and
// Y; Z is left as it is).
void spreadObjects(SourcesManager& sources, int source, int first);

// The "+" of the source lists: a source with one object, the next colour and
// a free place. -1 when the model refuses it (object or source limit).
int addSource(SourcesManager& sources);
// An object count the user set: the objects it adds go to free places.
bool setNumObjects(SourcesManager& sources, int source, int count);

// The name a source shows: its own, or "Source n" while nobody named it.
juce::String shownName(const SourcesManager& sources, int source);
} // namespace SourceDefaults
