// The video player: one AVI at a time, full-screen, with timed captions from a .dsc file and its sound.
#pragma once
#include <cstddef>
#include <cstdint>

struct AviCaption {
  int32_t time;  // start in 100-ns units
  char text[1016];
};

// Captions beyond this many are not read (the count line may claim any number).
constexpr int AVI_CAPTIONS_MAX = 4096;

// The captions of one playback: a block of the game allocator with room for the count the file names,
// `count` of them read; no block when the file names none.
struct AviCaptionTable {
  AviCaption* captions = nullptr;
  int count = 0;
};
void freeAviCaptions(AviCaptionTable* table);

enum AviDescriptorResult : int {
  AVI_DSC_OK = 0,
  AVI_DSC_BAD_FORMAT = 1,
  AVI_DSC_BAD_FORMAT2 = 2,
  AVI_DSC_OUT_OF_MEMORY = 3,
};
// Reads a .dsc text: the "no=N" line, then N caption lines "seconds ... -> text". The captions read
// replace `out` (its old block is freed); a result other than AVI_DSC_OK names the fault (the file is
// then refused whole and `out` left empty).
int parseAviDescriptor(const char* text, size_t size, AviCaptionTable* out);

// The player's results (playAvi): the video ran to its end (or a frame failed), or a key stopped it.
constexpr int AVI_PLAYED = 1;
constexpr int AVI_SKIPPED = 2;

extern int32_t disable_avi, avi_error;

// Tests look at the frames as they are shown: called after each shown frame with its number.
using AviFrameHook = void (*)(int frameNo);
void setAviFrameHook(AviFrameHook hook);
// Back to the state of a program start (the result before the first playback is AVI_SKIPPED).
void resetAviPlayer();
