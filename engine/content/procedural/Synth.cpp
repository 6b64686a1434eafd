// Small additive/subtractive synthesizer for the game's effects and its music loop.
#include "engine/content/procedural/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;

/// Deterministic white noise in [-1, 1] (xorshift32).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    }
};

/// One-pole low-pass.
struct LowPass {
    float a = 0, y = 0;
    void set(float cutoff, float rate) { a = 1.0f - std::exp(-kTwoPi * cutoff / rate); }
    float step(float x) { return y += a * (x - y); }
};

/// State-variable band-pass (Chamberlin), stable for cutoffs well below rate/6.
struct BandPass {
    float low = 0, band = 0;
    float step(float x, float cutoff, float q, float rate) {
        float f = 2.0f * std::sin(3.14159265f * std::min(cutoff, rate / 6.5f) / rate);
        low += f * band;
        float high = x - low - q * band;
        band += f * high;
        return band;
    }
};

/// Attack/release envelope so every clip starts and ends at zero.
float edgeEnvelope(float t, float length, float attack, float release) {
    if (t < attack) return t / attack;
    if (t > length - release) return std::max(0.0f, (length - t) / release);
    return 1.0f;
}

float tri(float phase) { // phase in cycles
    float p = phase - std::floor(phase);
    return 4.0f * std::fabs(p - 0.5f) - 1.0f;
}

void normalise(std::vector<float>& buf, float volume, std::vector<int16_t>& out) {
    float peak = 0;
    for (float s : buf) peak = std::max(peak, std::fabs(s));
    float gain = peak > 1e-6f ? std::clamp(volume, 0.0f, 1.0f) / peak : 0.0f;
    out.resize(buf.size());
    for (size_t i = 0; i < buf.size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(buf[i] * gain, -1.0f, 1.0f) * 32767.0f));
}

float freqAt(const SoundRecipe& r, size_t i, float fallback) {
    return i < r.frequencies.size() && r.frequencies[i] > 0 ? r.frequencies[i] : fallback;
}

// Steps through the frequencies in equal parts, phase-continuous, with a soft square timbre.
void blip(const SoundRecipe& r, float rate, std::vector<float>& b) {
    size_t steps = std::max<size_t>(1, r.frequencies.size());
    float len = float(b.size()) / rate;
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / rate;
        size_t step = std::min(steps - 1, size_t(t / len * float(steps)));
        float f = freqAt(r, step, 1320);
        phase += f / rate;
        float local = t - float(step) * len / float(steps);
        float s = std::sin(kTwoPi * phase) + 0.25f * std::sin(kTwoPi * 3 * phase) + 0.1f * std::sin(kTwoPi * 5 * phase);
        float env = edgeEnvelope(t, len, 0.003f, 0.03f) * (0.75f + 0.25f * std::exp(-local * 30.0f));
        b[i] = s * env;
    }
}

// A noise burst over a pitch-dropping low thump.
void noiseHit(const SoundRecipe& r, float rate, std::vector<float>& b) {
    Noise n(r.seed);
    LowPass lp;
    lp.set(2500, rate);
    float thump = freqAt(r, 0, 90);
    float len = float(b.size()) / rate;
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / rate;
        float f = thump * (1.0f + 1.5f * std::exp(-t * 25.0f));
        phase += f / rate;
        float body = std::sin(kTwoPi * phase) * std::exp(-t * 9.0f);
        float crash = lp.step(n.next()) * std::exp(-t * 14.0f);
        b[i] = (1.0f * body + 0.9f * crash) * edgeEnvelope(t, len, 0.002f, 0.05f);
    }
}

// Notes at `rate` per second, each ringing on (summed) so note changes never click.
void arpeggio(const SoundRecipe& r, float rate, std::vector<float>& b) {
    std::vector<float> notes = r.frequencies;
    if (notes.empty()) notes = {660, 880, 1100, 1320};
    float len = float(b.size()) / rate;
    float step = r.rate > 0 ? 1.0f / r.rate : len / float(notes.size());
    for (size_t k = 0; k < notes.size(); ++k) {
        float start = float(k) * step;
        if (start >= len) break;
        for (size_t i = size_t(start * rate); i < b.size(); ++i) {
            float t = float(i) / rate - start;
            float env = std::min(1.0f, t / 0.004f) * std::exp(-t * 7.0f);
            float ph = notes[k] * t;
            b[i] += env * (0.8f * std::sin(kTwoPi * ph) + 0.3f * tri(2 * ph));
        }
    }
    for (size_t i = 0; i < b.size(); ++i) b[i] *= edgeEnvelope(float(i) / rate, len, 0.002f, 0.06f);
}

// Exponential sweep from the first to the second frequency.
void chirp(const SoundRecipe& r, float rate, std::vector<float>& b) {
    float f0 = freqAt(r, 0, 300), f1 = freqAt(r, 1, 700);
    float len = float(b.size()) / rate;
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / rate;
        float f = f0 * std::pow(f1 / f0, t / len);
        phase += f / rate;
        float s = 0.7f * std::sin(kTwoPi * phase) + 0.3f * tri(phase);
        b[i] = s * edgeEnvelope(t, len, 0.004f, 0.05f);
    }
}

// A soft footstep: low-passed noise tick with a small tone body.
void click(const SoundRecipe& r, float rate, std::vector<float>& b) {
    Noise n(r.seed);
    LowPass lp;
    lp.set(freqAt(r, 0, 1800), rate);
    float len = float(b.size()) / rate;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / rate;
        float tick = lp.step(n.next()) * std::exp(-t * 70.0f);
        float body = std::sin(kTwoPi * 140.0f * t) * std::exp(-t * 45.0f);
        b[i] = (tick + 0.5f * body) * edgeEnvelope(t, len, 0.001f, 0.02f);
    }
}

// Band-passed noise whose centre sweeps, swelling up and down (a whoosh).
void swish(const SoundRecipe& r, float rate, std::vector<float>& b) {
    Noise n(r.seed);
    BandPass bp;
    float f0 = freqAt(r, 0, 500), f1 = freqAt(r, 1, 2200);
    float len = float(b.size()) / rate;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / rate;
        float u = t / len;
        float f = f0 * std::pow(f1 / f0, u);
        float s = bp.step(n.next(), f, 0.6f, rate);
        float env = std::sin(3.14159265f * u);
        b[i] = s * env * env;
    }
}

// ---- music ----

float midiHz(int note) { return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f); }

/// Adds a voice into the loop buffer, wrapping past the end so the loop point is seamless.
template <class F> void addWrapped(std::vector<float>& b, float rate, float start, float length, F&& sample) {
    size_t n = b.size();
    size_t first = size_t(start * rate);
    size_t count = size_t(length * rate);
    for (size_t k = 0; k < count; ++k) {
        float t = float(k) / rate;
        b[(first + k) % n] += sample(t);
    }
}

// One bar of the loop: where it starts, its chord root (MIDI) and the chord's third (semitones).
struct Bar {
    int index;
    float start;
    int root;
    int third;
};

constexpr float kBeat = 60.0f / 120.0f; // 120 beats per minute

/// Bass: root and octave on eighth notes, plucked.
void musicBass(const Bar& bar, float rate, std::vector<float>& b) {
    for (int e = 0; e < 8; ++e) {
        int note = bar.root - 12 + ((e % 4 == 3) ? 12 : 0) + ((e == 6) ? 7 : 0);
        float f = midiHz(note);
        addWrapped(b, rate, bar.start + float(e) * kBeat / 2, kBeat / 2, [f](float t) {
            float env = std::min(1.0f, t / 0.005f) * std::exp(-t * 6.0f) * std::min(1.0f, (0.25f - t) / 0.02f);
            float ph = f * t;
            return 0.32f * env * (0.7f * tri(ph) + 0.3f * std::sin(kTwoPi * ph));
        });
    }
}

/// Chords: off-beat stabs of the triad (root, third, fifth) an octave up.
void musicChords(const Bar& bar, float rate, std::vector<float>& b) {
    int chord[3] = {bar.root + 12, bar.root + 12 + bar.third, bar.root + 12 + 7};
    for (int q = 0; q < 4; ++q) {
        float start = bar.start + float(q) * kBeat + kBeat / 2;
        for (int v = 0; v < 3; ++v) {
            float f = midiHz(chord[v]);
            addWrapped(b, rate, start, kBeat * 0.45f, [f](float t) {
                float env = std::min(1.0f, t / 0.01f) * std::exp(-t * 5.0f) * std::min(1.0f, (0.225f - t) / 0.03f);
                float ph = f * t;
                return 0.07f * env *
                       (std::sin(kTwoPi * ph) + 0.4f * std::sin(kTwoPi * 2 * ph) + 0.15f * tri(ph * 1.003f));
            });
        }
    }
}

/// Melody: a pentatonic phrase over the chord, two bars call, two bars answer.
void musicMelody(const Bar& bar, float rate, std::vector<float>& b) {
    static const int kScale[5] = {0, 2, 4, 7, 9};
    static const int kPhrase[16] = {4, -1, 3, 2, 3, -1, 1, 0, 2, -1, 2, 3, 4, 3, 2, -1};
    for (int s = 0; s < 8; ++s) {
        int idx = kPhrase[(bar.index % 2) * 8 + s];
        if (idx < 0) continue;
        int degree = (idx + (bar.index / 2) % 2) % 5;
        int note = 72 + kScale[degree] + ((bar.index % 4 == 3 && s >= 6) ? -5 : 0);
        float f = midiHz(note);
        float dur = kBeat / 2 * 0.95f;
        addWrapped(b, rate, bar.start + float(s) * kBeat / 2, dur, [f, dur](float t) {
            float env = std::min(1.0f, t / 0.008f) * std::exp(-t * 3.5f) * std::min(1.0f, (dur - t) / 0.03f);
            float vib = 1.0f + 0.004f * std::sin(kTwoPi * 5.5f * t);
            float ph = f * vib * t;
            return 0.16f * env * (std::sin(kTwoPi * ph) + 0.2f * std::sin(kTwoPi * 3 * ph));
        });
    }
}

/// White noise from a xorshift state, in [-1, 1).
float xorshiftNoise(uint32_t& seed) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return float(seed) / 2147483648.0f - 1.0f;
}

/// Drums: kick on 1 and 3, snare on 2 and 4, closed hats on eighths.
void musicDrums(const Bar& bar, const Noise& noise, float rate, std::vector<float>& b) {
    for (int q = 0; q < 4; ++q) {
        float start = bar.start + float(q) * kBeat;
        if (q % 2 == 0) {
            addWrapped(b, rate, start, 0.25f, [](float t) {
                float ph = 50.0f * t + 90.0f * (1.0f - std::exp(-t * 30.0f)) / 30.0f; // pitch falls 140 -> 50 Hz
                return 0.55f * std::sin(kTwoPi * ph) * std::exp(-t * 12.0f) * std::min(1.0f, (0.25f - t) / 0.02f);
            });
        } else {
            uint32_t seed = noise.state + uint32_t(q * 977 + bar.index * 131);
            addWrapped(b, rate, start, 0.2f, [seed](float t) mutable {
                float w = xorshiftNoise(seed);
                float tone = std::sin(kTwoPi * 190.0f * t) * std::exp(-t * 25.0f);
                return (0.22f * w * std::exp(-t * 18.0f) + 0.15f * tone) * std::min(1.0f, (0.2f - t) / 0.02f);
            });
        }
        for (int h = 0; h < 2; ++h) {
            uint32_t seed = uint32_t(bar.index * 8 + q * 2 + h + 7) * 2654435761u;
            float accent = h == 1 ? 1.0f : 0.6f;
            addWrapped(b, rate, start + float(h) * kBeat / 2, 0.05f, [seed, accent, prev = 0.0f](float t) mutable {
                float w = xorshiftNoise(seed);
                float hp = w - prev; // crude high-pass keeps the hats bright
                prev = w;
                return 0.06f * accent * hp * std::exp(-t * 60.0f) * std::min(1.0f, (0.05f - t) / 0.01f);
            });
        }
    }
}

/// The chord of a bar: the authored root when there is one, else the default progression in
/// C major, C G Am F | C G F G.
Bar musicBar(const SoundRecipe& r, int index) {
    static const int kRoots[8] = {48, 43, 45, 41, 48, 43, 41, 43};
    static const int kThirds[8] = {4, 4, 3, 4, 4, 4, 4, 4};
    int root = kRoots[index % 8];
    if (size_t(index) < r.frequencies.size() && r.frequencies[size_t(index)] > 0)
        root = int(std::lround(69 + 12 * std::log2(r.frequencies[size_t(index)] / 440.0f)));
    return Bar{index, float(index) * 4 * kBeat, root, kThirds[index % 8]};
}

/// A seamless loop of whole bars: bass, chord stabs, melody and drums, bar by bar.
void music(const SoundRecipe& r, float rate, std::vector<float>& b) {
    float len = float(b.size()) / rate;
    int bars = std::max(1, int(std::lround(len / (4 * kBeat))));
    Noise noise(r.seed);
    for (int i = 0; i < bars; ++i) {
        const Bar bar = musicBar(r, i);
        musicBass(bar, rate, b);
        musicChords(bar, rate, b);
        musicMelody(bar, rate, b);
        musicDrums(bar, noise, rate, b);
    }
}

} // namespace

SoundData synthesize(const SoundRecipe& r, int sampleRate) {
    SoundData out;
    out.sampleRate = sampleRate;
    out.loop = r.loop;
    float rate = float(sampleRate);
    float duration = std::clamp(r.duration, 0.01f, 120.0f);
    std::vector<float> buf(size_t(duration * rate), 0.0f);
    if (r.kind == "noise")
        noiseHit(r, rate, buf);
    else if (r.kind == "arpeggio")
        arpeggio(r, rate, buf);
    else if (r.kind == "chirp")
        chirp(r, rate, buf);
    else if (r.kind == "click")
        click(r, rate, buf);
    else if (r.kind == "swish")
        swish(r, rate, buf);
    else if (r.kind == "music")
        music(r, rate, buf);
    else
        blip(r, rate, buf);
    normalise(buf, r.volume, out.samples);
    return out;
}

} // namespace engine
