// Every shader the generator can produce compiles and links on the driver.
#include "framework/opengl/OpenGLMeshGroup.h"
#include "tests/framework/opengl/GeneratedQuadElement.h"
#include "tests/framework/opengl/OnScreenSurface.h"

#include <gtest/gtest.h>

#include "tests/framework/opengl/RecordingHost.h"

#include <iostream>
#include <set>

namespace
{
using RecordingHostForVariants = RecordingHost;
using Flag = bool KZ::OGLShaderDescriptor::*;
const Flag flags[] = { &KZ::OGLShaderDescriptor::useTranslation,     &KZ::OGLShaderDescriptor::useRotation,
                       &KZ::OGLShaderDescriptor::useScale,           &KZ::OGLShaderDescriptor::useVisibility,
                       &KZ::OGLShaderDescriptor::useClipWindow,      &KZ::OGLShaderDescriptor::useOverlayColour,
                       &KZ::OGLShaderDescriptor::useReplacementColour, &KZ::OGLShaderDescriptor::useUniformsTexture,
                       &KZ::OGLShaderDescriptor::useDataTexture,     &KZ::OGLShaderDescriptor::useFloatValue,
                       &KZ::OGLShaderDescriptor::useScreenPosition,  &KZ::OGLShaderDescriptor::useFloatVec2,
                       &KZ::OGLShaderDescriptor::useFloatVec3,       &KZ::OGLShaderDescriptor::useFloatVec4,
                       &KZ::OGLShaderDescriptor::useFadeAlpha,       &KZ::OGLShaderDescriptor::useBounds,
                       &KZ::OGLShaderDescriptor::useLighting };
constexpr int flagCount = static_cast<int>(sizeof(flags) / sizeof(flags[0]));

const int blendSources[] = { 1, 770, 771 }; // GL_ONE, GL_SRC_ALPHA, and one that gets no colour code
const int instanceCounts[] = { 1, 64 };
// The parameters of a variant: every flag (two values), the blend source and
// the instance count (array sizes) and whether fragment code is added.
constexpr int parameterCount = flagCount + 3;
int levelsOf(int parameter) { return parameter == flagCount ? 3 : 2; }

struct Variant
{
    std::array<int, parameterCount> levels {};

    KZ::OGLShaderDescriptor descriptor() const
    {
        KZ::OGLShaderDescriptor d;
        d.name = "variant";
        for (int f = 0; f < flagCount; ++f)
            d.*flags[f] = levels[static_cast<size_t>(f)] != 0;
        d.blendSource = blendSources[levels[flagCount]];
        if (levels[flagCount + 2] != 0)
            d.fragmentCode = [] { return juce::String("   if ( sm < 0 ) color = vec4(0.0);\n"); };
        return d;
    }
    int instances() const { return instanceCounts[levels[flagCount + 1]]; }
    juce::String describe() const
    {
        juce::String s;
        for (auto l : levels)
            s << l;
        return s;
    }
};

// Every combination of the features whose texts meet (the matrix chain, the
// colour features and the blend source, lighting, the two storage modes),
// every other flag off and on together.
std::vector<Variant> interactingCombinations()
{
    const int interacting[] = { 0, 1, 2, 3, 5, 6, 7, 14, 16 }; // matrices, visibility, colours, texture mode, fade, lighting
    std::vector<Variant> variants;
    const int n = static_cast<int>(sizeof(interacting) / sizeof(interacting[0]));
    for (int mask = 0; mask < (1 << n); ++mask)
        for (int blend = 0; blend < 3; ++blend)
            for (int count = 0; count < 2; ++count)
                for (int rest = 0; rest < 2; ++rest)
                {
                    Variant v;
                    for (int f = 0; f < flagCount; ++f)
                        v.levels[static_cast<size_t>(f)] = rest;
                    for (int k = 0; k < n; ++k)
                        v.levels[static_cast<size_t>(interacting[k])] = (mask >> k) & 1;
                    v.levels[flagCount] = blend;
                    v.levels[flagCount + 1] = count;
                    v.levels[flagCount + 2] = rest;
                    variants.push_back(v);
                }
    return variants;
}

// A set of variants in which every three parameters take every combination of
// their values at least once (greedy, fixed seed), so any fault that needs up
// to three features together shows.
std::vector<Variant> threeWayCover()
{
    std::set<std::array<int, 6>> uncovered;
    for (int a = 0; a < parameterCount; ++a)
        for (int b = a + 1; b < parameterCount; ++b)
            for (int c = b + 1; c < parameterCount; ++c)
                for (int va = 0; va < levelsOf(a); ++va)
                    for (int vb = 0; vb < levelsOf(b); ++vb)
                        for (int vc = 0; vc < levelsOf(c); ++vc)
                            uncovered.insert({ a, b, c, va, vb, vc });
    auto covers = [](const Variant& v, const std::array<int, 6>& t) {
        return v.levels[static_cast<size_t>(t[0])] == t[3] && v.levels[static_cast<size_t>(t[1])] == t[4]
               && v.levels[static_cast<size_t>(t[2])] == t[5];
    };
    juce::Random random(32);
    std::vector<Variant> chosen;
    while (! uncovered.empty())
    {
        // Seed each candidate with one uncovered tuple, so every round makes progress.
        const auto& seed = *uncovered.begin();
        Variant best;
        size_t bestCount = 0;
        for (int candidate = 0; candidate < 60; ++candidate)
        {
            Variant v;
            for (int p = 0; p < parameterCount; ++p)
                v.levels[static_cast<size_t>(p)] = random.nextInt(levelsOf(p));
            for (int k = 0; k < 3; ++k)
                v.levels[static_cast<size_t>(seed[static_cast<size_t>(k)])] = seed[static_cast<size_t>(k + 3)];
            size_t count = 0;
            for (const auto& t : uncovered)
                count += covers(v, t) ? 1 : 0;
            if (count > bestCount)
                bestCount = count, best = v;
        }
        for (auto it = uncovered.begin(); it != uncovered.end();)
            it = covers(best, *it) ? uncovered.erase(it) : std::next(it);
        chosen.push_back(best);
    }
    return chosen;
}

// Compiles and links the given texts on the render thread, a batch per frame;
// returns the failures with the driver's text.
std::vector<juce::String> buildAll(const std::vector<std::pair<juce::String, std::pair<juce::String, juce::String>>>& texts)
{
    OnScreenSurface screen(64, 64);
    std::atomic<size_t> next { 0 };
    std::vector<juce::String> failures;
    screen.onRenderThread = [&] {
        auto* context = juce::OpenGLContext::getCurrentContext();
        for (int batch = 0; batch < 200 && next.load() < texts.size(); ++batch, ++next)
        {
            const auto& [name, shaders] = texts[next.load()];
            juce::OpenGLShaderProgram program(*context);
            const bool ok = program.addVertexShader(juce::OpenGLHelpers::translateVertexShaderToV3(shaders.first))
                            && program.addFragmentShader(juce::OpenGLHelpers::translateFragmentShaderToV3(shaders.second))
                            && program.link();
            if (! ok)
                failures.push_back(name + ": " + program.getLastError());
        }
    };
    screen.show();
    // A batch per frame, each frame asked for (the surface draws only on request).
    EXPECT_TRUE(pumpUntil(
        [&] {
            screen.surface.requestFrame();
            return next.load() >= texts.size();
        },
        600000))
        << next.load() << " of " << texts.size();
    screen.surface.setFrameCallback({});
    return failures;
}
} // namespace

TEST(ShaderVariants, EveryFeatureCombinationCompilesAndLinks)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const auto cover = threeWayCover();
    const auto combinations = interactingCombinations();
    std::vector<std::pair<juce::String, std::pair<juce::String, juce::String>>> texts;
    for (const auto* set : { &combinations, &cover })
        for (const auto& v : *set)
        {
            const auto d = v.descriptor();
            texts.push_back({ "mesh group " + v.describe(),
                              { KZ::ShaderGeneration::meshGroupVertexShader(d, v.instances()),
                                KZ::ShaderGeneration::meshGroupFragmentShader(d) } });
        }
    // The plain scheme that the 2-D element classes share (no lighting: that is the mesh group's).
    RecordingHostForVariants host;
    for (auto v : cover)
    {
        v.levels[16] = 0;
        const auto d = v.descriptor();
        GeneratedQuadElement element(host, d);
        for (int i = 0; i < v.instances(); ++i)
            element.addInstance(1, 0, juce::Colours::white, {}, false);
        texts.push_back({ "plain " + v.describe(), { element.buildVertexShader(), element.buildFragmentShader() } });
    }
    std::cout << combinations.size() << " combinations of the interacting features and a three-way cover of "
              << cover.size() << " variants, " << texts.size() << " programs" << std::endl;
    const auto failures = buildAll(texts);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed; first: " << (failures.empty() ? "" : failures.front());
}

