// Render-thread time per frame of one mesh group element with 1, 256 and 4096
// instances (small quads, translation, visibility and overlay colour), from
// uniform arrays and from the uniforms texture, at the default editor size.
// The time of a frame runs from asking for it to its end on the render
// thread, with glFinish so the rasteriser's work is inside it.
#include "framework/opengl/OpenGLComponent.h"
#include "framework/opengl/OpenGLMeshGroup.h"
#include "bench/support/DisplayBenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>

namespace
{
constexpr int editorWidth = 1115, editorHeight = 807;

KZ::MeshGeometry quad(float size)
{
    KZ::MeshGeometry g;
    for (const auto& [x, y] : { std::pair { 0.0f, 0.0f }, { size, 0.0f }, { size, -size }, { 0.0f, -size } })
    {
        KZ::MeshVertex v;
        v.position[0] = x;
        v.position[1] = y;
        v.normal[2] = 1.0f;
        g.vertices.push_back(v);
    }
    g.indices = { 0, 1, 3, 1, 2, 3 };
    return g;
}

void renderFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool texture = state.range(1) != 0;
    const bool painting = state.range(2) != 0;
    KZ::OGLMeshGroupDescriptor descriptor;
    descriptor.name = "bench";
    descriptor.useTranslation = true;
    descriptor.useVisibility = true;
    descriptor.useOverlayColour = true;
    descriptor.useUniformsTexture = texture;
    descriptor.blendSource = 770;

    KZ::OpenGLComponent surface;
    surface.setSize(editorWidth, editorHeight);
    // What compositing the surface's child components over the scene costs.
    surface.getGLContext()->setComponentPaintingEnabled(painting);
    auto owned = std::make_unique<KZ::OpenGLMeshGroup>(surface, descriptor, true);
    auto& group = *owned;
    const auto mesh = quad(8.0f);
    for (int i = 0; i < count; ++i)
    {
        const int id = group.addInstance(1, 0, juce::Colours::white, {}, false);
        group.setInstanceMesh(mesh, id);
        group.setInstanceOffset3D(static_cast<float>((i % 64) * 8 - 256), static_cast<float>((i / 64) * 6 - 200), 0.0f, id);
        group.setInstanceOverlayColour(juce::Colours::red.withAlpha(0.5f), id);
    }
    surface.addElement(std::move(owned));

    std::mutex lock;
    std::vector<double> intervals;
    auto last = std::chrono::steady_clock::now();
    surface.setFrameCallback([&] {
        juce::gl::glFinish();
        const auto now = std::chrono::steady_clock::now();
        const std::lock_guard<std::mutex> guard(lock);
        intervals.push_back(std::chrono::duration<double>(now - last).count());
        last = now;
    });
    surface.mayRender.store(true);
    surface.addToDesktop(0);
    surface.setVisible(true);
    // The surface draws when asked: each frame asked for, timed from the asking.
    auto waitFrames = [&](int frames) {
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        for (int i = 0; i < frames; ++i)
        {
            const int target = surface.framesRendered.load() + 1;
            {
                const std::lock_guard<std::mutex> guard(lock);
                last = std::chrono::steady_clock::now();
            }
            surface.requestFrame();
            while (surface.framesRendered.load() < target && juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
    };
    waitFrames(10); // the program and buffers are built
    if (group.getShaderError().isNotEmpty())
    {
        state.SkipWithError(group.getShaderError().toRawUTF8());
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        intervals.clear();
    }
    for (auto _ : state)
    {
        waitFrames(1);
        const std::lock_guard<std::mutex> guard(lock);
        state.SetIterationTime(intervals.empty() ? 0.0 : intervals.back());
    }
    surface.setFrameCallback({});
    state.counters["instances"] = count;
    state.counters["glErrors"] = surface.glErrors.load();
}
} // namespace

BENCHMARK(renderFrame)
    ->ArgNames({ "instances", "uniformsTexture", "componentPainting" })
    ->Args({ 1, 0, 1 })
    ->Args({ 256, 0, 1 })
    ->Args({ 1, 1, 1 })
    ->Args({ 256, 1, 1 })
    ->Args({ 4096, 1, 1 })
    ->Args({ 1, 1, 0 })
    ->Args({ 4096, 1, 0 })
    ->UseManualTime()
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}
