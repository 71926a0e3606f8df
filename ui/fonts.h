// Bitmap fonts: an 8-bit PCX glyph sheet with a .fnt metrics file, the print family and the eleven
// global fonts.
#pragma once
#include <cstddef>
#include <cstdint>

// A metrics file: 256 records of six little-endian int32.
constexpr size_t FONT_METRICS_SIZE = 256 * 6 * 4;
enum { GLYPH_LEFT, GLYPH_TOP, GLYPH_RIGHT, GLYPH_BOTTOM, GLYPH_ADVANCE, GLYPH_BASELINE };
// Code 255 moves the pen to tab_stop_x; '\n' and '@' break the line.
constexpr uint8_t FONT_TAB = 255;

// Reads metrics bytes into glyphs, checking every rectangle against a sheet of the given size; on
// refusal writes why into error (if given) and returns false.
bool parseFontMetrics(const uint8_t* data, size_t size, int sheetWidth, int sheetHeight, int32_t glyphs[256][6],
                      char* error, size_t errorSize);

class Font {
 public:
  Font() = default;
  // Loads the sheet and its metrics from the disk (fonts are read before the packs are mounted); a file
  // that cannot be read or does not match ends the program.
  Font(const char* path, int letterSpacing, int spaceAdvance);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The loading without the fatal end: false (with a debug-log line) when refused.
  bool Load(const char* path, int letterSpacing, int spaceAdvance);
  // From a decoded sheet and metrics bytes (takes the pixels, allocated with allocMemory).
  bool LoadFrom(uint8_t* sheet, int sheetWidth, int sheetHeight, const uint8_t* palette768, const uint8_t* metrics,
                size_t metricsSize, int letterSpacing, int spaceAdvance, const char* name);
  // Ends the program naming the file of a failed Load.
  void ReportLoadFailure(const char* path);
  void Free();
  bool loaded() const { return pixels != nullptr; }

  // x, y: the first line's baseline. colour -1 draws the font's own colours, anything else one colour.
  void Print(int x, int y, const char* text, int colour = -1, int extra = 0);
  int PrintCentered(int x, int y, const char* text, int colour = -1, int extra = 0);
  int PrintRight(int x, int y, const char* text, int colour = -1);
  void PrintCount(int x, int y, const char* text, int count, int colour = -1);
  void PrintFaded(int x, int y, const char* text, int intensity, int extra = 0);
  int PrintCenteredFaded(int x, int y, const char* text, int intensity, int extra = 0);
  void PrintStippled(int x, int y, const char* text, int colour = -1);
  // Over a 24-bit R, G, B picture aligned with the screen (pitch in bytes).
  void PrintBlended(int x, int y, const char* text, int alpha, bool ownColours, const uint8_t* background,
                    int backgroundPitch);
  // Into a 24-bit R, G, B target through gScreenPtr/gScreenPitch.
  void PrintRgb24(int x, int y, const char* text, int colour = -1);
  int TextWidth(const char* text) const;
  int TextHeight(const char* text) const;
  int LineHeight() const;

  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  uint8_t palette[256 * 3] = {};
  int32_t glyphs[256][6] = {};
  uint16_t palette16[256] = {};
  uint8_t palette16Ready = 0;
  int32_t letterSpacing = 0;

 private:
  bool failedMetrics_ = false;
  enum class Mode { Plain, Faded, Stippled, Blended, Rgb24 };
  struct Style {
    Mode mode;
    int colour;
    int level;  // intensity or alpha
    bool ownColours;
    const uint8_t* background;
    int backgroundPitch;
    bool tabs;
  };
  void buildPalette16();
  void draw(int x, int y, const char* text, size_t count, int extra, const Style& style);
  void glyph(int penX, int y, uint8_t c, const Style& style);
  int centredLines(int x, int y, const char* text, int extra, const Style& style, bool right, bool atBreaks);
};

// The 2D target's size that text clips to (640x480 for the frame; a door picture while printing on it).
extern int gTextTargetWidth, gTextTargetHeight;

// Points the 2D target (gScreenPtr, gScreenPitch) and the text clip at a picture of its own for the
// scope's life, and puts the frame's back after: text printed meanwhile stays inside the picture.
class TextTargetScope {
 public:
  TextTargetScope(void* pixels, int pitch, int width, int height);
  ~TextTargetScope();
  TextTargetScope(const TextTargetScope&) = delete;
  TextTargetScope& operator=(const TextTargetScope&) = delete;

 private:
  uint16_t* ptr_;
  int pitch_, width_, height_;
};
extern int32_t tab_stop_x, font_space_width;

extern Font gFontPlain, gFontEusml1, gFontEusml2, gFontEusml3, gFontBigfont, gFontPlain1, gFontPlain2, gFontEu1,
    gFontEu2, gFontEu3, gFontEu4;
// File names of the eleven fonts in the order above.
extern const char* const kGlobalFontFiles[11];
Font* globalFont(int index);
// Loads the eleven global fonts (fatal when one cannot be read) and points the menu inscriptions at
// the big font; frees them again.
void InitFonts();
void shutdownFonts();
// Points the menu inscriptions (gMenuFont) at the big font's metrics.
void pointMenuFontAtBigfont();
