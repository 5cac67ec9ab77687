#pragma once

#include "reverb/engine/QRT3DReverb.h"

#include <map>
#include <utility>

// A reverb engine that only keeps what it is told: every setter writes the
// store at the parameter's index and every getter reads it back (0 when never
// written); resets, the rate, the update interval and the setup are recorded.
struct StoreEngine : QRT3DReverb
{
    void reset() override { ++resets; }
    void restart() override { ++restarts; }
    void setSamplingFrequency(double v) override { sampleRate = v; }
    double getSamplingFrequency() override { return sampleRate; }
    void setListenerParameter(int i, double v) override { put(getListenerParameterIndex(i), v); }
    double getListenerParameter(int i) override { return get(getListenerParameterIndex(i)); }
    void setSourceParameter(int s, int k, double v) override { put(getSourceParameterIndex(k, s), v); }
    double getSourceParameter(int s, int k) override { return get(getSourceParameterIndex(k, s)); }
    void setReverbTime(int b, double v) override { put(getSpectralBandParameterIndex(0, b, true), v); }
    double getReverbTime(int b) override { return get(getSpectralBandParameterIndex(0, b, true)); }
    void setSpectralBand(int b, int d, double v) override { put(getSpectralBandParameterIndex(d, b, false), v); }
    double getSpectralBand(int b, int d) override { return get(getSpectralBandParameterIndex(d, b, false)); }
    void setSpeakerParameter(int s, int k, double v) override { put(getSpeakerParameterIndex(k, s), v); }
    double getSpeakerParameter(int s, int k) override { return get(getSpeakerParameterIndex(k, s)); }
    void setRoomParameter(int i, double v) override { put(getRoomParameterIndex(i), v); }
    double getRoomParameter(int i) override { return get(getRoomParameterIndex(i)); }
    void setParameter(int i, double v) override { put(i, v); }
    double getParameter(int i) override { return get(i); }
    void process(int, const float*, float*, float*) override {}
    void setUpdateInterval(int samples) override { updateInterval = samples; }
    void setup(int a, int b) override { setupArgs = { a, b }; }
    std::vector<float> getLineDirections() override { return {}; }
    void noOperation() override {}

    void put(int i, double v) { store[i] = v; }
    double get(int i) const
    {
        const auto found = store.find(i);
        return found == store.end() ? 0.0 : found->second;
    }
    double room(int i) const { return get(getRoomParameterIndex(i)); }
    double speaker(int s, int kind) const { return get(getSpeakerParameterIndex(kind, s)); }

    // Keyed by store index, so a test can tell a written 0 from no write (at()).
    std::map<int, double> store;
    double sampleRate = 0.0;
    int resets = 0;
    int restarts = 0;
    int updateInterval = 0;
    std::pair<int, int> setupArgs;
};
