// Sounds: the 68 game samples synthesised (clicks, tones, shots, explosions, hums) and two music tracks.
#include "tools/gen/gen.h"
#include "tools/formats/wav_writer.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {
constexpr float PI = 3.14159265358979f;

// A small deterministic noise source of its own, so the data is the same on every build.
class Noise {
 public:
  // The seed is spread by a multiply before the xorshift steps, so consecutive seeds 1, 2, 3 start
  // from far-apart states.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Keeps the low 16 bits and maps them to [-1, 1): 0 gives -1.0, 32768 gives 0.0, 65535 gives
    // about 0.99997.
    return static_cast<float>(state_ & 0xffff) / 32768.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

enum Kind { CLICK, BEEP, SWEEP, SHOT, BLAST, HUM, HISS, SIREN, CHIRP };

struct Recipe {
  const char* file;
  Kind kind;
  float freq;     // main frequency (Hz)
  // For SHOT, BLAST and HISS this is the low-pass coefficient in synthesise: smaller values give
  // darker noise, e.g. 0.02 for the deep thunder against 0.9 for rain.
  float freq2;    // end frequency of a sweep, second tone of a siren, or the colour of noise
  float seconds;  // length
  // Also picks the sample rate in writeSounds: 11025 Hz for 8 bits, 22050 Hz for 16.
  int bits;       // 8 or 16
};

// One recipe per game sample, under the file names the game loads.
const Recipe kRecipes[] = {
    {"wa-chain", SHOT, 180, 0.5f, 0.12f, 16},   {"wa-heat", HISS, 0, 0.35f, 0.8f, 16},
    {"wa-rockt", SHOT, 90, 0.2f, 0.7f, 16},     {"wb-laser", SWEEP, 1800, 400, 0.35f, 16},
    {"wb-erasr", SWEEP, 300, 2400, 0.5f, 16},   {"wb-pulse", CHIRP, 900, 300, 0.25f, 16},
    {"zoom-mov", HUM, 220, 0, 0.5f, 8},         {"zoom-in", SWEEP, 400, 900, 0.2f, 8},
    {"zoom-out", SWEEP, 900, 400, 0.2f, 8},     {"menu1", BEEP, 660, 0, 0.12f, 8},
    {"shop-on", SWEEP, 300, 700, 0.3f, 8},      {"shop-off", SWEEP, 700, 300, 0.3f, 8},
    {"set-enmy", BEEP, 880, 0, 0.15f, 8},       {"go-there", BEEP, 520, 0, 0.15f, 8},
    {"door", SWEEP, 120, 60, 0.6f, 16},         {"expl_big", BLAST, 0, 0.08f, 2.0f, 16},
    {"expl_bas", BLAST, 0, 0.05f, 3.0f, 16},    {"fan", HUM, 55, 0, 1.0f, 16},
    {"fan2", HUM, 82.5f, 0, 1.0f, 16},          {"steam", HISS, 0, 0.6f, 1.0f, 16},
    {"air-in", SWEEP, 200, 800, 0.5f, 16},      {"air-out", SWEEP, 800, 200, 0.5f, 16},
    {"boostdef", CHIRP, 440, 880, 0.4f, 16},    {"boostspd", CHIRP, 550, 1100, 0.4f, 16},
    {"boostwpn", CHIRP, 660, 1320, 0.4f, 16},   {"window", BEEP, 1046, 0, 0.08f, 8},
    {"release", SWEEP, 600, 1200, 0.15f, 8},    {"scanner", CLICK, 2000, 0, 0.03f, 8},
    {"wa-mine", CLICK, 300, 0, 0.1f, 16},       {"wa-mine2", SHOT, 140, 0.3f, 0.4f, 16},
    {"whirlwin", HISS, 0, 0.15f, 1.0f, 16},     {"whirlsta", SWEEP, 100, 400, 1.0f, 16},
    {"magnetic", HUM, 110, 0, 1.0f, 16},        {"infector", CHIRP, 300, 150, 0.6f, 16},
    {"infect1", CHIRP, 250, 500, 0.5f, 16},     {"nitrobum", BLAST, 0, 0.12f, 1.2f, 16},
    {"freeze", SWEEP, 2400, 1200, 0.8f, 16},    {"nuke", BLAST, 0, 0.03f, 3.5f, 16},
    {"nitrob", SHOT, 200, 0.4f, 0.3f, 16},      {"nitrogen", HISS, 0, 0.8f, 0.9f, 16},
    {"disturb", CHIRP, 700, 350, 0.7f, 16},     {"buzzer", HUM, 150, 0, 0.5f, 16},
    {"forcest", SWEEP, 80, 240, 0.7f, 16},      {"throwmin", SWEEP, 500, 250, 0.25f, 16},
    {"money", CHIRP, 1320, 1760, 0.2f, 8},      {"teksty", CLICK, 1500, 0, 0.02f, 8},
    {"bounce", CLICK, 250, 0, 0.12f, 16},       {"alarm2", SIREN, 600, 900, 1.2f, 8},
    {"ricoch1", SWEEP, 3000, 1500, 0.3f, 16},   {"ricoch2", SWEEP, 2500, 900, 0.35f, 16},
    {"luski", CLICK, 800, 0, 0.05f, 16},        {"wa-oiler", HISS, 0, 0.25f, 0.6f, 16},
    {"forcef", HUM, 73.5f, 0, 1.0f, 16},        {"liquid", CHIRP, 400, 200, 0.5f, 16},
    {"click", CLICK, 1000, 0, 0.025f, 8},       {"bandbtn", CLICK, 700, 0, 0.04f, 8},
    {"infect2", CHIRP, 200, 400, 0.6f, 16},     {"colision", BLAST, 0, 0.2f, 0.5f, 16},
    {"gate", SWEEP, 90, 45, 1.2f, 16},          {"rain1", HISS, 0, 0.9f, 2.0f, 8},
    {"bandit", SIREN, 400, 500, 0.8f, 8},       {"but-on", CLICK, 600, 0, 0.06f, 16},
    {"but-stop", CLICK, 300, 0, 0.06f, 16},     {"cancel", SWEEP, 500, 300, 0.15f, 8},
    {"message", BEEP, 784, 0, 0.2f, 8},
    // The storm's two claps (a deep rumble, long and short) and the gust of wind (dark noise).
    {"thunder1", BLAST, 0, 0.02f, 3.0f, 16},    {"thunder2", BLAST, 0, 0.035f, 2.2f, 16},
    {"wind", HISS, 0, 0.04f, 2.5f, 16},
};

// Gain in 0..1: a linear rise over `attack` seconds (none when attack is 0) times a linear fall
// over the last 0.01 s. For length 0.12 at t = 0.115, r = 0.5; a t past the length clamps to 0.
float envelope(float t, float length, float attack) {
  float a = attack > 0 && t < attack ? t / attack : 1.0f;
  float r = length - t < 0.01f ? (length - t) / 0.01f : 1.0f;  // no click at the end
  return a * (r < 0 ? 0 : r);
}

std::vector<float> synthesise(const Recipe& r, uint32_t rate, uint32_t seed) {
  Noise noise(seed);
  // The length truncates: 0.12 s at 22050 Hz gives 2646 samples.
  size_t n = static_cast<size_t>(r.seconds * rate);
  if (r.kind == HUM) {
    // A whole number of cycles, so the loop joins without a step.
    size_t cycle = static_cast<size_t>(std::lrint(rate / r.freq));
    // For fan (55 Hz at 22050 Hz) the cycle rounds 400.9 to 401, and 22050 samples become 54 × 401
    // = 21654.
    n = (n / cycle) * cycle;
  }
  std::vector<float> out(n);
  // Each kind uses only what it needs of these: tones advance `phase` sample by sample so a
  // changing frequency never jumps, and the noise kinds carry the filtered value in `low`.
  float phase = 0, low = 0;
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / rate;
    float u = t / r.seconds;  // 0..1 through the sound
    float v = 0;
    switch (r.kind) {
      case CLICK:
        // The tone decays as exp(-60 t / seconds), to e^-60 by the end whatever the length, and
        // the noise burst fades within a few milliseconds.
        v = std::sin(2 * PI * r.freq * t) * std::exp(-t * 60.0f / r.seconds / 10.0f * 10.0f) +
            0.3f * noise.next() * std::exp(-t * 400.0f);
        break;
      case BEEP: v = 0.6f * std::sin(2 * PI * r.freq * t) * envelope(t, r.seconds, 0.005f); break;
      case SWEEP:
      case CHIRP: {
        // An exponential glide: for wb-laser (1800 to 400 Hz), half way through f = 1800 ×
        // √(400/1800) ≈ 849 Hz.
        float f = r.freq * std::pow(r.freq2 / r.freq, u);
        phase += 2 * PI * f / rate;
        float wave = r.kind == CHIRP ? (std::sin(phase) + 0.3f * std::sin(3 * phase)) : std::sin(phase);
        // The trailing factor halves the loudness by the end of the sweep.
        v = 0.6f * wave * envelope(t, r.seconds, 0.01f) * (1.0f - 0.5f * u);
        break;
      }
      case SHOT: {
        low += r.freq2 * (noise.next() - low);
        // The tone falls to 40% of its start frequency while the whole shot decays as exp(-6u).
        float f = r.freq * (1.0f - 0.6f * u);
        phase += 2 * PI * f / rate;
        v = (0.7f * low * 3.0f + 0.5f * std::sin(phase)) * std::exp(-u * 6.0f);
        break;
      }
      case BLAST:
        low += r.freq2 * (noise.next() - low);
        // Heavy low-passing makes the noise quiet, so a gain of 4 brings it back up.
        v = 4.0f * low * std::exp(-u * 4.0f) * envelope(t, r.seconds, 0.003f);
        break;
      case HUM: {
        float w = 2 * PI * r.freq * t;
        v = 0.4f * std::sin(w) + 0.2f * std::sin(2 * w) + 0.1f * std::sin(3 * w) + 0.03f * noise.next();
        break;
      }
      case HISS:
        low += r.freq2 * (noise.next() - low);
        v = 0.8f * low * envelope(t, r.seconds, 0.05f);
        break;
      case SIREN: {
        // u × 4 splits the sound into quarters that alternate freq, freq2, freq, freq2, played as
        // a square wave.
        float f = (static_cast<int>(u * 4) % 2) ? r.freq2 : r.freq;
        phase += 2 * PI * f / rate;
        v = 0.5f * (std::sin(phase) > 0 ? 1.0f : -1.0f) * envelope(t, r.seconds, 0.01f);
        break;
      }
    }
    out[i] = v;
  }
  return out;
}

// A short tune: a bass line and a melody over a chord sequence, our own notes.
std::vector<float> composeTrack(const int* melody, int notes, float beat, float baseHz, uint32_t rate) {
  // Its length is notes × beat seconds: 32 × 0.375 = 12 s for the menu tune, 8 s for the game
  // tune.
  std::vector<float> out(static_cast<size_t>(notes * beat * rate), 0.0f);
  for (int k = 0; k < notes; ++k) {
    // Melody values are semitones from baseHz: 7 over 262 Hz gives about 392.6 Hz.
    float hz = baseHz * std::pow(2.0f, melody[k] / 12.0f);
    // The bass holds the first note of each group of four, an octave below baseHz; C++ % keeps the
    // sign, so -5 stays -5. For k = 4 to 7 of menuTune, 7 gives 131 × 2^(7/12) ≈ 196 Hz.
    float bass = baseHz / 2 * std::pow(2.0f, (melody[(k / 4) * 4] % 12) / 12.0f);
    size_t start = static_cast<size_t>(k * beat * rate);
    size_t len = static_cast<size_t>(beat * rate);
    for (size_t i = 0; i < len && start + i < out.size(); ++i) {
      float t = static_cast<float>(i) / rate;
      // Time restarts at each note, so every note gets its own attack and exp(-3t) decay.
      float env = std::exp(-t * 3.0f) * envelope(t, beat, 0.01f);
      out[start + i] += 0.35f * env * (std::sin(2 * PI * hz * t) + 0.25f * std::sin(4 * PI * hz * t));
      // Melody and bass peaks add to at most 0.35 × 1.25 + 0.25 ≈ 0.69, below full scale.
      out[start + i] += 0.25f * std::sin(2 * PI * bass * t) * envelope(t, beat, 0.02f);
    }
  }
  return out;
}

void writeSounds(GenContext& ctx) {
  // Each recipe gets the next seed in table order, so reordering or inserting rows in kRecipes
  // changes the noise of every later sample.
  uint32_t seed = 1;
  for (const Recipe& r : kRecipes) {
    uint32_t rate = r.bits == 8 ? 11025 : 22050;
    ctx.writeData(std::string("wav\\") + r.file + ".wav", makeWavMono(synthesise(r, rate, seed++), rate, r.bits));
  }
  // Track 2 plays in the menus, track 3 in the game (see menu_track_no, first_game_track, last_game_track).
  static const int menuTune[] = {0, 4, 7, 12, 7, 4, 0, -5, -3, 0, 4, 9, 4, 0, -3, -5,
                                 -7, -3, 0, 5, 0, -3, -7, -5, -5, -1, 2, 7, 2, -1, -5, 0};
  static const int gameTune[] = {0, 0, 3, 0, 5, 3, 0, -2, 0, 0, 3, 0, 7, 5, 3, 2,
                                 -4, -4, 0, -4, 3, 0, -4, -5, -2, -2, 2, -2, 5, 2, -2, 0};
  ctx.writeData("music\\track02.wav", makeWavMono(composeTrack(menuTune, 32, 0.375f, 262.0f, 22050), 22050, 16));
  ctx.writeData("music\\track03.wav", makeWavMono(composeTrack(gameTune, 32, 0.25f, 196.0f, 22050), 22050, 16));
}
}  // namespace

GEN_STEP(sounds, 40, writeSounds);
