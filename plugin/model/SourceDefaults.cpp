#include "plugin/model/SourceDefaults.h"

#include "plugin/model/SourceData.h"
#include "plugin/model/SourcesManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SourceDefaults
{
namespace
{
using Point = juce::Point<float>;
constexpr float pi = 3.14159265f;

// At `degrees` of azimuth (positive to the left, that is towards smaller X)
// and `radius` metres from the listener.
Point around(Point listener, float radius, float degrees)
{
    const float a = degrees * pi / 180.0f;
    return { listener.x - radius * std::sin(a), listener.y + radius * std::cos(a) };
}

// A ring 30 degrees a step: ahead (or `offset` off it), then left and right in turn.
void addRing(std::vector<Point>& out, Point listener, float radius, int offset)
{
    if (offset == 0)
        out.push_back(around(listener, radius, 0.0f));
    for (int k = offset == 0 ? 30 : offset; k < 180; k += 30)
    {
        out.push_back(around(listener, radius, static_cast<float>(k)));
        out.push_back(around(listener, radius, static_cast<float>(-k)));
    }
    if (offset == 0)
        out.push_back(around(listener, radius, 180.0f));
}

// Every place a new object may take, the most wanted first: the ring a new
// object's first place lies on (0.3 of the length ahead of the listener's
// default place), then rings outside and inside it between its places, then
// a grid over the whole room for crowded scenes.
std::vector<Point> candidates(Point listener, float width, float length)
{
    std::vector<Point> all;
    const float r = 0.3f * length;
    addRing(all, listener, r, 0);
    addRing(all, listener, 1.6f * r, 15);
    addRing(all, listener, 0.6f * r, 15);
    addRing(all, listener, r, 15);
    addRing(all, listener, 1.6f * r, 0);
    addRing(all, listener, 0.6f * r, 0);
    addRing(all, listener, 2.2f * r, 0);
    addRing(all, listener, 2.2f * r, 15);
    constexpr int cells = 16;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            all.push_back({ (static_cast<float>(j) + 0.5f) * width / cells, (static_cast<float>(i) + 0.5f) * length / cells });
    const auto outside = [width, length](Point p) {
        return ! (p.x >= 0.0f && p.x <= width && p.y >= 0.0f && p.y <= length);
    };
    all.erase(std::remove_if(all.begin(), all.end(), outside), all.end());
    return all;
}
} // namespace

const std::vector<juce::Colour>& palette()
{
    static const std::vector<juce::Colour> colours {
        juce::Colour(0xffff6400), // orange
        juce::Colour(0xff4fc3ff), // sky
        juce::Colour(0xff9be22d), // lime
        juce::Colour(0xffb07cff), // violet
        juce::Colour(0xffffc21a), // amber
        juce::Colour(0xff21d6b0), // teal
        juce::Colour(0xffff4f7b), // rose
        juce::Colour(0xff5b7cff), // blue
        juce::Colour(0xff4cd964), // green
        juce::Colour(0xffe85ee0), // magenta
    };
    return colours;
}

juce::Colour nextColour(const SourcesManager& sources)
{
    const auto& colours = palette();
    for (const auto& colour : colours)
    {
        bool used = false;
        for (int i = 0; i < sources.getNumSources() && ! used; ++i)
            used = sources.getSourceColour(i).withAlpha(1.0f) == colour;
        if (! used)
            return colour;
    }
    return colours[static_cast<size_t>(sources.getNumSources()) % colours.size()];
}

float clearance(float width, float length) { return 0.12f * std::max(width, length); }

std::vector<juce::Point<float>> choosePlaces(const std::vector<juce::Point<float>>& taken,
                                             juce::Point<float> listener, float width, float length, int count)
{
    std::vector<Point> chosen;
    if (count <= 0 || ! (width > 0.0f) || ! (length > 0.0f))
        return chosen;
    const auto places = candidates(listener, width, length);
    if (places.empty())
        return chosen;
    // Each candidate's distance to the nearest place in use, kept up to date
    // as places are chosen: a few hundred candidates against at most the
    // object limit, once each.
    std::vector<float> nearest(places.size(), std::numeric_limits<float>::max());
    const auto occupy = [&](Point p) {
        for (size_t i = 0; i < places.size(); ++i)
            nearest[i] = std::min(nearest[i], places[i].getDistanceFrom(p));
    };
    occupy(listener);
    for (const auto& p : taken)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            occupy(p);
    const float need = clearance(width, length);
    for (int n = 0; n < count; ++n)
    {
        size_t best = places.size();
        for (size_t i = 0; i < places.size() && best == places.size(); ++i)
            if (nearest[i] >= need)
                best = i;
        if (best == places.size())
            best = static_cast<size_t>(std::max_element(nearest.begin(), nearest.end()) - nearest.begin());
        chosen.push_back(places[best]);
        occupy(places[best]);
    }
    return chosen;
}

void spreadObjects(SourcesManager& sources, int source, int first)
{
    const int count = sources.getNumObjects(source);
    if (sources.getSource(source) == nullptr || first < 0 || first >= count)
        return;
    const auto& model = sources.getModel();
    const float width = model.getRoomWidth(), length = model.getRoomLength();
    if (! (width > 0.0f) || ! (length > 0.0f))
        return;
    const auto at = [&sources](int s, int o) {
        return Point(sources.getObjectPositionValue1(s, o, true, true), sources.getObjectPositionValue2(s, o, true, true));
    };
    std::vector<Point> taken;
    for (int s = 0; s < sources.getNumSources(); ++s)
        for (int o = 0; o < sources.getNumObjects(s) && ! (s == source && o >= first); ++o)
            taken.push_back(at(s, o));
    const auto places = choosePlaces(taken, at(-1, 0), width, length, count - first);
    for (size_t k = 0; k < places.size(); ++k)
        sources.setObjectPositionXY(source, first + static_cast<int>(k), places[k].x / width, places[k].y / length);
}

int addSource(SourcesManager& sources)
{
    const auto colour = nextColour(sources);
    const int index = sources.addSource();
    if (index < 0)
        return index;
    sources.setSourceColour(index, colour);
    spreadObjects(sources, index, 0);
    return index;
}

bool setNumObjects(SourcesManager& sources, int source, int count)
{
    const int before = sources.getNumObjects(source);
    if (! sources.setNumObjects(source, count))
        return false;
    spreadObjects(sources, source, before);
    return true;
}

juce::String shownName(const SourcesManager& sources, int source)
{
    if (sources.getSource(source) == nullptr)
        return {};
    const auto name = sources.getSourceName(source);
    return name.isNotEmpty() ? name : "Source " + juce::String(source + 1);
}
} // namespace SourceDefaults
