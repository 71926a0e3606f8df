// Bitmap sprites: the .bmd reader, the camera-facing frame quad, the effect bitmap table and the
// bitmap effects that weapons and hits scatter.
#include "logic/bitmap.h"
#include "logic/sprite_sized.h"
#include "logic/texture_sprite.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/camera.h"
#include "engine3d/texture_slots.h"
#include "logic/base_services.h"
#include "logic/effects.h"
#include "render/grvertex.h"
#include "render/render.h"
#include "ui/view.h"

int32_t disable_bitmaps = 0, bitmap_test_mode = 0, bitmap_effect_alpha = 0, smoke_override = 0;
float bitmap_effect_level_adjust = 0.0f;
static IntAdjustable adj_disable_bitmaps("disable_bitmaps", &disable_bitmaps);
static IntAdjustable adj_bitmap_test_mode("bitmap_test_mode", &bitmap_test_mode);
static FloatAdjustable adj_bitmap_effect_level_adjust("bitmap_effect_level_adjust", &bitmap_effect_level_adjust);
static IntAdjustable adj_bitmap_effect_alpha("bitmap_effect_alpha", &bitmap_effect_alpha);
static IntAdjustable adj_smoke_override("smoke_override", &smoke_override);

Bitmap* gEffectBitmaps[EFFECT_BITMAP_COUNT] = {};
int32_t gExplosionBitmapsSpawned = 0, gBitmapEffectsSpawned = 0;

// ---- The description ----

bool parseBitmapDescription(const std::string& text, Bitmap* out, std::string* imageName, std::string* error) {
  size_t end = text.find('\n');
  const std::string first = text.substr(0, end);
  int w = 0, h = 0, frames = 0, cw = 0, ch = 0;
  float scale = 0.0f;
  char file[128] = {};
  if (std::sscanf(first.c_str(), "width=%d height=%d frameNo=%d xSize=%d ySize=%d scale=%f file=%127s", &w, &h,
                  &frames, &cw, &ch, &scale, file) != 7) {
    *error = "the first line lacks one of width, height, frameNo, xSize, ySize, scale and file";
    return false;
  }
  // The frames' texture coordinates divide by the sizes and by the cells a row holds: none may be 0.
  if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0 || cw > w) {
    *error = "image and cell sizes must be positive, with at least one cell in a row";
    return false;
  }
  // The frame table holds 128 frames. A count of 0 or below gives no frame; frames past the image's
  // cells lie below it, as their row says.
  if (frames > BITMAP_MAX_FRAMES) {
    *error = "frameNo must be at most 128";
    return false;
  }
  out->width = w;
  out->height = h;
  out->frameCount = frames;
  out->cellWidth = cw;
  out->cellHeight = ch;
  out->scale = scale;
  *imageName = file;
  for (int f = 0; f < frames; ++f) out->frameRect[f] = BitmapFrameRect{0.0f, 0.0f, 1.0f, 1.0f};
  size_t pos = end == std::string::npos ? text.size() : end + 1;
  for (int f = 0; f < frames && pos < text.size(); ++f) {
    end = text.find('\n', pos);
    const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    BitmapFrameRect r{};
    if (std::sscanf(line.c_str(), "%f %f %f %f", &r.left, &r.top, &r.right, &r.bottom) != 4) break;
    out->frameRect[f] = r;
  }
  return true;
}

void Bitmap::BuildFrameUV(float s, float t) {
  const int perRow = width / cellWidth;
  for (int f = 0; f < frameCount; ++f) {
    const int column = f % perRow, row = f / perRow;
    const float uStart = s * (static_cast<float>(column * cellWidth) / static_cast<float>(width) + 0.001f);
    const float uSpan = s * (static_cast<float>((column + 1) * cellWidth) / static_cast<float>(width) - 0.001f) - uStart;
    // Rows past the image's cells (more frames than cells) lie below it; their products are taken in
    // float so a tall cell cannot overflow.
    const float vStart = t * (static_cast<float>(row) * static_cast<float>(cellHeight) / static_cast<float>(height) + 0.001f);
    const float vSpan =
        t * (static_cast<float>(row + 1) * static_cast<float>(cellHeight) / static_cast<float>(height) - 0.001f) - vStart;
    const BitmapFrameRect& r = frameRect[f];
    const float fx[4] = {r.left, r.right, r.right, r.left}, fy[4] = {r.top, r.top, r.bottom, r.bottom};
    for (int k = 0; k < 4; ++k) {
      frameUV[f][k][0] = uStart + fx[k] * uSpan;
      frameUV[f][k][1] = vStart + fy[k] * vSpan;
    }
  }
}

Bitmap* loadBitmapSprite(const char* path) {
  VfsFile file;
  if (!file.Open(path, "rb")) {
    debugLog("Bitmap %s cannot be opened\n", path);
    return nullptr;
  }
  std::string text;
  char line[256];
  while (file.Gets(line, sizeof line)) text += line;
  auto* bitmap = new Bitmap();
  std::string image, error;
  if (!parseBitmapDescription(text, bitmap, &image, &error)) {
    debugLog("%s: %s\n", path, error.c_str());
    delete bitmap;
    quitOnError("Wrong file format (%s)\n", path);
    return nullptr;
  }
  // Slot 0 is the last the counter hands out; past it the bitmap is refused like a missing file rather than
  // loaded over a texture already in use.
  if (gTopTextureSlot < 0) {
    debugLog("Bitmap %s: no texture slot left\n", path);
    delete bitmap;
    return nullptr;
  }
  std::string dir = path;
  const size_t cut = dir.find_last_of("\\/");
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
  const int slot = gTopTextureSlot--;
  bitmap->textureSlot = slot;
  loadTexture(slot, (dir + image).c_str());
  float uScale = 1.0f, vScale = 1.0f;
  bitmapTextureScale(slot, &uScale, &vScale);
  bitmap->BuildFrameUV(uScale, vScale);
  return bitmap;
}

// ---- Drawing ----

SpriteObserver gSpriteObserver = nullptr;

// The camera's horizontal screen axis in world space is (gCamXX, -gCamXY, 0); its length is the scale.
float projectedLength(float worldLength, float oow) {
  return worldLength * oow * std::sqrt(gCamXX * gCamXX + gCamXY * gCamXY);
}

bool Bitmap::Draw(float x, float y, float z, float size, int frame, bool keepState) {
  return DrawQuad(x, y, z, size * scale, frame, keepState, false);
}

bool Bitmap::DrawSized(float x, float y, float z, float sizeA, float sizeB, int frame, bool keepState) {
  if (!sizedSpritesStretch()) return DrawQuad(x, y, z, (sizeA > sizeB ? sizeA : sizeB) * scale, frame, keepState, true);
  if (disable_bitmaps || frameCount == 0) return false;
  if (frameCount < 0) frame = 0;
  else frame = ((frame % frameCount) + frameCount) % frameCount;
  const BitmapFrameRect& r = frameRect[frame];
  const float rect[4] = {r.left, r.top, r.right, r.bottom};
  return drawSpriteFrameStretched(x, y, z, sizeA * scale, sizeB * scale, rect, frameUV[frame], textureSlot,
                                  SpriteKind::ScreenClipped, keepState);
}

bool Bitmap::DrawQuad(float x, float y, float z, float radius, int frame, bool keepState, bool wholeScreen) {
  if (disable_bitmaps || frameCount == 0) return false;
  if (frameCount < 0) frame = 0;
  else frame = ((frame % frameCount) + frameCount) % frameCount;
  const BitmapFrameRect& r = frameRect[frame];
  const float rect[4] = {r.left, r.top, r.right, r.bottom};
  return drawSpriteFrame(x, y, z, radius, rect, frameUV[frame], textureSlot,
                         wholeScreen ? SpriteKind::ScreenClipped : SpriteKind::Bitmap, keepState);
}

int spriteTextureSlot(int textureNo) {
  constexpr int ANIMATED_TEXTURE = 0x4000;
  if (!(textureNo & ANIMATED_TEXTURE)) return textureNo;
  const int entry = textureNo & ~ANIMATED_TEXTURE;
  if (entry < 0 || entry >= EFFECT_BITMAP_COUNT || !gEffectBitmaps[entry]) return -1;
  const Bitmap* b = gEffectBitmaps[entry];
  const int frame = b->frameCount > 0 ? (gFrameCounter >> 1) % b->frameCount : 0;
  return b->textureSlot - frame;
}

bool drawSpriteFrame(float x, float y, float z, float radius, const float rect[4], const float (*uv)[2], int slot,
                     SpriteKind kind, bool keepState) {
  return drawSpriteFrameStretched(x, y, z, radius, radius, rect, uv, slot, kind, keepState);
}

bool drawSpriteFrameStretched(float x, float y, float z, float radiusX, float radiusY, const float rect[4],
                              const float (*uv)[2], int slot, SpriteKind kind, bool keepState) {
  const bool wholeScreen = kind == SpriteKind::ScreenClipped;
  // A sprite more than its radius outside a side of the view is not in it, even where a reduced view
  // leaves screen around it that the whole-screen clip would let it onto.
  const float radius = radiusX > radiusY ? radiusX : radiusY;
  for (const ClipPlane& p : gClipPlanes)
    if (p.nx * x + p.ny * y + p.nz * z + p.d < -radius * p.length) return false;
  const float depth = cameraDepth(x, y, z);
  if (!(depth >= 0.1f)) return false;
  Vertex centre{};
  centre.x = x;
  centre.y = y;
  centre.z = z;
  projectVertex(centre);
  const float projected = projectedLength(radiusX, centre.oow);
  const float projectedY = radiusY == radiusX ? projected : projectedLength(radiusY, centre.oow);
  if (!(projected > 0.0f) || !(projectedY > 0.0f)) return false;
  float left = centre.sx + projected * (2.0f * rect[0] - 1.0f), right = centre.sx + projected * (2.0f * rect[2] - 1.0f);
  float top = centre.sy + projectedY * (2.0f * rect[1] - 1.0f), bottom = centre.sy + projectedY * (2.0f * rect[3] - 1.0f);
  const float viewLeft = wholeScreen ? 0.0f : static_cast<float>(gViewX);
  const float viewTop = wholeScreen ? 0.0f : static_cast<float>(gViewY);
  const float viewRight = wholeScreen ? 640.0f : static_cast<float>(gViewX + gViewWidth);
  const float viewBottom = wholeScreen ? 480.0f : static_cast<float>(gViewY + gViewHeight);
  float u0 = uv[0][0], u1 = uv[1][0], v0 = uv[0][1], v1 = uv[2][1];
  // A frame rectangle given right to left (or bottom to top) maps the texture onto the screen just as
  // its upright twin does, only with its corners in the other order: the edges are taken in screen
  // order, each with its texture coordinate, so the quad is tested, clipped and drawn upright.
  if (left > right) {
    std::swap(left, right);
    std::swap(u0, u1);
  }
  if (top > bottom) {
    std::swap(top, bottom);
    std::swap(v0, v1);
  }
  if (right <= viewLeft || left >= viewRight || bottom <= viewTop || top >= viewBottom || !(right > left) ||
      !(bottom > top))
    return false;
  // Clipped edges take their texture coordinates along in proportion.
  const float du = (u1 - u0) / (right - left), dv = (v1 - v0) / (bottom - top);
  if (left < viewLeft) {
    u0 += (viewLeft - left) * du;
    left = viewLeft;
  }
  if (right > viewRight) {
    u1 -= (right - viewRight) * du;
    right = viewRight;
  }
  if (top < viewTop) {
    v0 += (viewTop - top) * dv;
    top = viewTop;
  }
  if (bottom > viewBottom) {
    v1 -= (bottom - viewBottom) * dv;
    bottom = viewBottom;
  }
  const SpriteQuad quad{left, top, right, bottom, u0, v0, u1, v1, depth, centre.oow};
  if (gSpriteObserver) gSpriteObserver(quad, slot, gConstantColor);
  return drawSpriteQuad(quad, slot, kind, keepState);
}

// ---- The effect table ----

namespace {
// A table entry whose frames are texture files of their own (the gun fire).
class TextureSpriteBitmap : public Bitmap {
 public:
  TextureSpriteBitmap(const char* base, float s) : sprite(base, s) {
    frameCount = sprite.frameCount;
    textureSlot = sprite.firstSlot;
    scale = s;
  }
  bool Draw(float x, float y, float z, float size, int frame, bool keepState) override {
    return sprite.Draw(x, y, z, size, frame, keepState);
  }
  // A sprite of texture files has no sized drawing: it draws nothing and says so.
  bool DrawSized(float, float, float, float, float, int, bool) override { return false; }
  TextureSprite sprite;
};
}  // namespace

void InitEffectBitmaps() {
  static const struct {
    int slot;
    const char* path;
  } kFiles[] = {{2, "effect\\spark.bmd"},       {5, "effect\\smoke1.bmd"},        {6, "effect\\magnet.bmd"},
                {7, "effect\\bigjebut.bmd"},    {8, "effect\\glow.bmd"},          {10, "effect\\danger.bmd"},
                {12, "effect\\flara1a.bmd"},    {13, "effect\\flara2a.bmd"},      {14, "effect\\flara3a.bmd"},
                {15, "effect\\flara4a.bmd"},    {16, "effect\\flara5a.bmd"},      {17, "effect\\flara6a.bmd"},
                {20, "effect\\SMOKE1\\smokea.bmd"}, {25, nullptr},              {26, "effect\\blast1.bmd"},
                {27, "effect\\blast2.bmd"},     {28, "effect\\blast3.bmd"},       {29, "effect\\blast4.bmd"},
                {30, "effect\\blast5.bmd"},     {31, "effect\\blast6.bmd"},       {32, "effect\\robot.bmd"}};
  freeEffectBitmaps();
  for (const auto& f : kFiles)
    gEffectBitmaps[f.slot] = f.path ? loadBitmapSprite(f.path) : new TextureSpriteBitmap(GUN_FIRE_SPRITE, 1.0f);
}

void freeEffectBitmaps() {
  for (Bitmap*& b : gEffectBitmaps) {
    delete b;
    b = nullptr;
  }
}

int fireTrailSpriteSlot() { return 20; }

// ---- Bitmap effects ----

BitmapEffect::BitmapEffect(Bitmap* b, const float point[3], int d) : bitmap(b), delay(d) {
  deleteCountdown = 0;
  position[0] = point[0];
  position[1] = point[1];
  position[2] = point[2] + bitmap_effect_level_adjust;
  position[3] = 0.0f;
}

void BitmapEffect::UpdatePos() {
  if (delay > 0) {
    --delay;
    return;
  }
  if (frameTimer-- == 1) {
    frameTimer = 3;
    ++frame;
  }
  if (frame >= bitmap->frameCount) deleteCountdown = 1;
}

namespace {
BitmapEffect* addBitmapEffect(Bitmap* b, const float point[3], int delay) {
  // Without its bitmap an effect would have no frame count to end on: none is made.
  if (!b) return nullptr;
  auto* effect = new BitmapEffect(b, point, delay);
  addFreeObject(effect);
  return effect;
}
}  // namespace

BitmapEffect* spawnBitmapEffect(const float point[3], int kind, int delay) {
  ++gBitmapEffectsSpawned;
  return addBitmapEffect(kind >= 0 && kind < EFFECT_BITMAP_COUNT ? gEffectBitmaps[kind] : nullptr, point, delay);
}

BitmapEffect* spawnExplosionBitmap(const float point[3], int delay) {
  ++gExplosionBitmapsSpawned;
  return addBitmapEffect(gEffectBitmaps[7], point, delay);
}

void spawnHitFlash(float x, float y, float z) {
  const float point[3] = {x, y, z};
  spawnExplosionBitmap(point, 0);
}
