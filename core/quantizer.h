// PaletteBuilder: median-cut reduction of an 18-bit colour histogram to a palette of at most 256 colours.
#pragma once
#include <cstdint>

constexpr int QUANT_HISTOGRAM_SIZE = 64 * 64 * 64;
constexpr int QUANT_MAX_BOXES = 256;

// Packed colour: bits 0-5 channel 0, bits 6-11 channel 1, bits 12-17 channel 2.
inline uint32_t quantChannel(uint32_t packed, int channel) { return (packed >> (6 * channel)) & 63; }

struct ColorBox {
  int32_t first, last;  // inclusive indices into gQuantColors; first > last for a box without colours
  uint32_t weight;      // sum of the histogram counts of its colours
  int32_t depth;        // splits that led to it
  uint8_t minimum[4];   // per channel, and a pad byte
  uint8_t maximum[4];
};

extern uint32_t gQuantColors[QUANT_HISTOGRAM_SIZE];
extern ColorBox gQuantBoxes[QUANT_MAX_BOXES];
extern int gSplitChannel;

// Builds up to count palette entries (3 bytes each, channels 0, 1, 2, values 0..63) from the histogram
// (262,144 counts) and turns every present colour's count into its palette index; absent colours keep 0.
// Returns the number of entries made (at least 1). Colours are split by a stable order, so the result
// is the same on every machine. Not reentrant: it uses the shared scratch storage above.
int buildMedianCutPalette(int32_t* histogram, uint8_t* palette, int count);

// Sort order of a split: channel gSplitChannel of the first colour minus that of the second.
int compareBoxColors(uint32_t a, uint32_t b);
