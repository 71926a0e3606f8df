// Souls of destroyed robots flying home with their price, and the dust clouds some legs raise.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

struct Vertex;

class Robot;
class Animat;

// The frames of a dust cloud's picture (the cloud lives half as many logic frames), fixed here so that
// the logic never depends on whether pictures were loaded.
constexpr int DUST_PICTURE_FRAMES = 16;

extern int32_t soul_delay, hide_soul, soul_alpha, soul_alpha_amplitude, soul_alpha_speed;
extern float soul_scale_add, soul_max_scale, soul_speed, soul_level;

class Soul : public FreeObject {
 public:
  Soul(Robot* robot, int base);
  ~Soul() override;
  // From the game allocator under the soul module's own name.
  static void* operator new(size_t size);
  static void operator delete(void* block) { freeMemory(block); }
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  float start[3] = {};
  float target[3] = {};
  float scale = 1.0f;
  float headOffset = 0.0f;
  float speed = 0.0f;
  float t = 0.0f;
  Animat* headModel = nullptr;
  Animat* legsModel = nullptr;
  int32_t heading = 0;
  int32_t returning = 0;
  int32_t delayCount = 0;
  int32_t price = 0;
  int32_t owner = 0;
  int32_t soundHandle = -1;
  float pos[3] = {};
  // The soul's picture, the same in every build (each sets its device state around it).
  void DrawShape(uint32_t colour) const;
  // Its pulsing brightness this display frame, 0..255.
  static uint32_t Brightness();
};

class Dust : public FreeObject {
 public:
  Dust(float x, float y, float z, int heading, float scale);
  // From the game allocator under the dust module's own name.
  static void* operator new(size_t size);
  static void operator delete(void* block) { freeMemory(block); }
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  int32_t frame = 0;
  float pos[3] = {};
  int32_t heading = 0;
  float scale = 1.0f;
  // The cloud's picture in the colour, the same in every build (each sets its device state around it).
  void DrawShape(uint32_t colour) const;
  // Makes this frame's sheet picture the current texture (nothing when it already is, or without the
  // pictures); DrawShape does it too, so a build may select it before its states or leave it to the shape.
  void SelectPicture() const;
  // The ground light under the cloud times dust_intensity, packed 0x00RRGGBB (0: not drawn).
  uint32_t Colour() const;
};

// Each build's drawing of a soul (brightness 0..255) and of a dust cloud (its colour, 0x00RRGGBB):
// the device state around DrawShape.
void drawSoulGlow(const Soul& soul, uint32_t brightness);
// The soul's pulse step on the sine table: frame x 2^speed modulo 256 (a negative speed divides).
int soulPulsePhase(uint32_t frame, int32_t speed);
// The soul's constant colour for a brightness: opaque grey b.
constexpr uint32_t soulConstantColour(uint32_t b) { return 0xFF000000u | (b & 0xFFu) * 0x010101u; }
void drawDustCloud(const Dust& dust, uint32_t colour);

// The dust sheets' pictures (txt\dust00.3df ..), one slot each counting down from the top; loaded once by
// the graphics start-up (again after a reset of the slots). False when the data has none.
bool loadDustSheets();
// The first frame's slot, -1 until loaded.
int32_t dustTextureNo();
// The sheet template the clouds share (16 vertices); its texture coordinates are those the newest cloud
// laid out.
const Vertex* dustSheetVertices();

// A soul rises from the robot only while the base its refund goes to stands.
void createSoul(Robot* robot);
void createDust(float x, float y, float z, int heading, float scale);
