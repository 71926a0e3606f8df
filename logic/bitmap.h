// Bitmap sprites (animation frames as cells of one texture, described by a .bmd text file), the
// numbered table of effect bitmaps and the bitmap effect that plays one once at a world point.
#pragma once
#include <cstdint>
#include <string>

#include "robots/free_object.h"

constexpr int BITMAP_MAX_FRAMES = 128;
constexpr int EFFECT_BITMAP_COUNT = 33;

struct BitmapFrameRect {
  float left, top, right, bottom;  // fractions of the cell, 0 .. 1
};

class Bitmap {
 public:
  virtual ~Bitmap() = default;
  // A camera-facing square at a world point; false when nothing was drawn.
  virtual bool Draw(float x, float y, float z, float size, int frame, bool keepState);
  // The same sprite clipped to the whole screen: the Glide-style build stretches it to both sizes; the
  // others draw the square of the larger.
  virtual bool DrawSized(float x, float y, float z, float sizeA, float sizeB, int frame, bool keepState);

  int32_t width = 0, height = 0, frameCount = 0, cellWidth = 0, cellHeight = 0;
  int32_t textureSlot = 0;
  float scale = 1.0f;
  float frameUV[BITMAP_MAX_FRAMES][4][2] = {};
  BitmapFrameRect frameRect[BITMAP_MAX_FRAMES] = {};

  // Fills frameUV from the cell layout, frameRect and the texture's coordinate scales.
  void BuildFrameUV(float uScale, float vScale);

 private:
  bool DrawQuad(float x, float y, float z, float radius, int frame, bool keepState, bool wholeScreen);
};

// Parses the text of a .bmd file; false with a reason when its first line lacks one of the seven fields
// or a value is out of range. Frames without a rectangle line get the whole cell.
bool parseBitmapDescription(const std::string& text, Bitmap* out, std::string* imageName, std::string* error);
// What the engine computed for one sprite before any device work: the screen rectangle clipped to the
// view (or the screen), its texture coordinates moved along with clipped edges, and the centre's depth.
struct SpriteQuad {
  float left, top, right, bottom;
  float u0, v0, u1, v1;  // left/top and right/bottom texture coordinates, in the loader's units
  float depth;           // view depth of the sprite's centre
  float oow;             // the engine's 1/w of the centre
};
enum class SpriteKind { Bitmap, ScreenClipped, TextureSprite };
// Each build's device work for a sprite: its states (unless keepState: the caller set them), the
// texture (a slot, or 0x4000 | an effect bitmap's number for its animated texture), the two triangles.
// False when nothing was drawn.
bool drawSpriteQuad(const SpriteQuad& quad, int textureNo, SpriteKind kind, bool keepState);
// Tests watch the sprites handed to the device with the constant colour they were asked for (the software
// build's spans read only its alpha); null otherwise.
using SpriteObserver = void (*)(const SpriteQuad& quad, int textureNo, uint32_t constantColour);
extern SpriteObserver gSpriteObserver;
// The slot a sprite's texture number stands for: a plain slot, or (0x4000 | an effect bitmap's number)
// the current frame of that bitmap's animated texture (frames count down from its slot, two display
// frames each); -1 when the entry is missing.
int spriteTextureSlot(int textureNo);
// Projects a camera-facing square of the given radius at a world point, places the frame's rectangle
// (fractions 0 .. 1 of the square: left, top, right, bottom) in it, clips it to the view (the screen
// for ScreenClipped) moving the corners' texture coordinates uv along, and hands it to drawSpriteQuad.
bool drawSpriteFrame(float x, float y, float z, float radius, const float rect[4], const float (*uv)[2], int slot,
                     SpriteKind kind, bool keepState);
// The units each build's loader gives a bitmap's texture coordinates in: the slot's coordinate scale
// (software) or fractions of the texture (Direct3D-style).
void bitmapTextureScale(int slot, float* s, float* t);
// The share of a TextureSprite frame's texture left out at each edge: the Direct3D-style build takes the
// frame rectangle as it stands; the others keep a thousandth in, off the texture's wrapped border.
float textureSpriteBorder();

// Reads a .bmd file and loads its image (same directory) into the next slot from the top; a refused
// description stops the program with "Wrong file format (...)". Null when the file cannot be read.
Bitmap* loadBitmapSprite(const char* path);

// Pixels that a world length facing the camera spans at a projected point's 1/w.
float projectedLength(float worldLength, float oow);

// The effect bitmaps by number (null where the table has no file).
extern Bitmap* gEffectBitmaps[EFFECT_BITMAP_COUNT];
// The base path of the gun fire's TextureSprite (table slot 25): its ini and numbered frame textures.
constexpr const char* GUN_FIRE_SPRITE = "effect\\gunfire\\crossf";
void InitEffectBitmaps();
void freeEffectBitmaps();
// The slot of the fire trail's sprites.
int fireTrailSpriteSlot();

// Adjustables of the module.
extern int32_t disable_bitmaps, bitmap_test_mode, bitmap_effect_alpha;
extern float bitmap_effect_level_adjust;

// An effect bitmap's frames played once at a point: three logic frames each, after a delay.
class BitmapEffect : public FreeObject {
 public:
  BitmapEffect(Bitmap* bitmap, const float point[3], int delay);
  // Each build's own (defined by the renderers): its bitmap's frame, with depth writes off in the
  // hardware builds and with blend kind 2 set around the frame in the software build.
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  Bitmap* bitmap;
  int32_t frame = 0;
  float size = 60.0f;
  float position[4];
  int32_t delay;
  int32_t frameTimer = 3;
};
