// Robot drawing: placement and visibility, the legs and head lit by the ground and the dynamic lights,
// the overlays (shield rings, danger glow, infection sparkles, chain-gun fire ...) and the screen
// rectangle used for picking. Drawing reads the robot and writes only its RobotDrawState.
#pragma once
#include <cstdint>

struct Vertex;

class Robot;

// Kept in the robot for the frame's passes; the logic never reads it.
struct RobotDrawState {
  int32_t legsPlaced = 0, reserved = 0, headPlaced = 0;  // non-zero when that model lies in view
  float headHeight = 0.0f;                               // z at which the head sits this frame
  float pivotTop = 0.0f;                                 // z of the head model's top this frame
  int32_t rect[4] = {0, 0, 0, 0};                        // screen left, top, right, bottom
  float lightSums[18] = {};                              // red, green, blue from +x, -x, +y, -y, +z, -z
  uint8_t light[18] = {};
  uint8_t brakeLightsOn = 0;
  uint8_t visible = 0;
  // Set by the debug sight display for the robots the selected robot's head did not see; the logic
  // never reads it.
  uint8_t sightMark = 0;
  uint8_t teleportSpin = 0;  // turn of the teleport shimmer, in 256ths of a turn
};

class Animat;
// The cube ("robots\cube.msh" with its animation "robots\cube_ex.msa"), which legs show while they fold
// and unfold, and its place in the model registry; loaded with the interface graphics (null until then:
// the legs' own model stands in). The pointer counts only while the registry holds it at that place.
extern Animat* gCubeModel;
extern int gCubeModelIndex;

// The 8-millisecond steps since the robot was built (its creation tick), by the tick clock and in
// unsigned arithmetic so that a clock that wraps still counts on: below 96 the robot materialises.
uint32_t robotBirthStep(const Robot* r);
// Moves a robot's creation tick far into the past, so that it is drawn as long built (for the
// pictures and tests that show robots in their plain look).
void markRobotLongBuilt(Robot* r);

// Where the robot lies on the screen (left, top, right, bottom): the rectangle the last drawing left,
// or, for a robot that drawing did not place (no models, nothing drawn yet), the same square computed
// from its position. False when it is behind the camera. Picking and the marks take only robots the
// drawing placed (Robot::ScreenHitTest); scenes drawn without models place their robots with this.
bool robotScreenRect(const Robot* r, int rect[4]);

// Every robot of the list: placement and models, then (in the extras pass) the overlays.
void drawAllRobots();
void drawAllRobotEffects();
// The models of every robot the frame's PrepareDraw pass found in view (the game frame places all robots
// before the ground, so the shadows and the small map read this frame's visibility).
void drawPreparedRobots();

// The pulsing mine danger glow at a world point (also flying mines). Each build defines it: the blending
// around the two sprites that drawGlowSprites draws (each sprite's alpha in the engine's constant).
// The chain gun's muzzle fire and big fire alpha in the m-th frame of a burst's fade (m at most 4, no
// lower bound): alpha >> (4 - m).
int muzzleFireAlpha(int alpha, int m);
void drawGlow(float x, float y, float z);
void drawGlowSprites(float x, float y, float z);
// The danger glow's pulse of this display frame: the second sprite's alpha p (170 +- 80, rounded) and
// the glow's green level (128 -+ 80, rounded; red is full, blue none).
struct GlowPulse {
  int alpha, green;
};
GlowPulse dangerGlowPulse();
// Places the three rings' corners (the quads of drawPulseRings, four corners each, in ring order) for
// this display frame: each ring's half-width and height follow its own phase of the sine, between zLow
// and zHigh. Only the position is written, and the projection stamp cleared; colour and texture
// coordinates are the caller's.
void placePulseRingCorners(Vertex out[12], float x, float y, float zLow, float zHigh);
// The three rings of drawPulseRings in the software build: the shield template's quads, white, added to
// the frame; the camera's pitch test is the caller's.
void drawPulseRingQuads(float x, float y, float zLow, float zHigh);
// The camera's pitch at which the rings, lying flat, are not drawn (at or beyond either bound).
constexpr int PULSE_RING_PITCH_LIMIT = 62;
// drawPulseRings (robots/grid_services.h): three flat square rings pulsing between two heights.

// How a build works a robot's light out. Engine: the cell under the point, its weights kept within the
// cell, the dynamic light's sums cut to whole steps. Nearest: the cell of the point's nearest whole
// position (the weights may then reach a hair past the cell), every sum rounded to the nearest step.
enum class RobotLightRule : uint8_t { Engine, Nearest };
// Each build's rule: the Direct3D-style build's robots take Nearest, the others the engine's.
RobotLightRule robotLightRule();
// Whether legs folding or unfolding (stop counter 0 to 29) are drawn as the cube model ("robots\cube.msh")
// or as their own model: the hardware builds show the cube, the software build the legs' own model.
bool robotFoldsAsCubeModel();
// Whether Robot::Draw hands its renderers the clip flags the frame's placement left for the legs and the
// head (the Direct3D-style build), or -1 so that each model tests its own sphere (the others).
bool robotDrawsWithPlacementClipFlags();
// Whether Robot::Draw leaves the constant colour as its drawing last set it (the Direct3D-style build,
// where it is the device's constant colour state, which the next drawing sets for itself), or puts the
// caller's back (the others).
bool robotDrawKeepsItsColour();
// Whether a robot hidden by its teleport phase also sets the robot's colour (gAnimatAmbient) back to none
// (the Direct3D-style build, whose hidden robot ends as a drawn one does), or leaves it as it found it.
bool robotHiddenClearsItsColour();

// The ground light under a world point: the bilinear mix of the four corner lights of its cell plus
// the light spots, times robot_static_light_mult, plus robot_ambient; each channel 0..255.
void robotGroundLight(float x, float y, int out[3], RobotLightRule rule = RobotLightRule::Engine);
// The 18 light sums of a robot as the renderers' bytes (0..255), by the rule.
void packRobotLight(const float sums[18], uint8_t out[18], RobotLightRule rule);

// The two stop lights behind a robot whose legs have them, lit fully (full) or at rear_light_alpha:
// each build defines it; the software build's draws nothing.
void drawStopLights(float x, float y, float z, int heading, int full);
extern float stop_disp, stop_level, stop_spread, stop_size, stop_vert_size;
extern int32_t rear_light_alpha;

// The points of the robot passes where a build sets state of its own: the Glide-style build makes its board
// calls there, the Direct3D-style build its device states; the software build draws by the engine's state
// word, which the passes set themselves, and adds the frozen look's ice texture and the constants of the
// frozen and the sight-marked robot. `colour` is the constant the pass sets at that point; `arg` says more
// where a step needs it.
enum class RobotLook : uint8_t {
  TeleportFade,    // the robot half faded in by its teleport phase; colour: white at the fade's alpha
  Lit,             // every robot drawn, once its ground light is known: lit texture
  BirthTextured,   // materialising, the textured model; arg: the age (0..95)
  BirthFlat,       // materialising, the untextured flash over it
  SightMark,       // the debug sight mark: the lit models at a low alpha over the frame
  DepthTest,       // every robot drawn, after its sight mark: depth tested
  Frozen,          // colour: the frozen grey at full alpha
  DrawEnd,         // the models drawn; arg: 1 for a frozen or sight-marked robot
  EffectsBegin,    // the overlays after the shield rings and the legs' own effects
  Eyes,            // the alien walker's eyes; colour: their pulsing colour
  Infection,       // the infection sparkles; colour: their alpha and colour
  InfectionEnd,
  TeleportBeam,    // arg: 1 while the phase is below 70 (full), 0 for the fading beam
  TeleportBeamEnd, // arg as TeleportBeam
  ChainFlash,      // the muzzle fire of this frame; colour: white at its alpha
  ChainBig,        // a boostered robot's big fire; colour: white at its alpha
  ChainEnd,
  BlurBegin,       // the motion-blur ghosts
  BlurGhost,       // colour: one ghost's grey and alpha
  EffectsEnd,
  GlowBegin,       // a boostered robot's glow sprite
  GlowEnd,
};
void robotLook(RobotLook step, uint32_t colour = 0, int arg = 0);

// The shadow quad of a robot, placed in the engine's shadow quad (level_lights.h) for the builds that draw
// it, with the camera's tilt: ROBOT_SHADOW_NONE when nothing at all is done this frame (not visible, the cube legs, a side of the
// view far away), ROBOT_SHADOW_RESET when only the pass's colour is set back (a camera tilted flat, no
// shadow texture), ROBOT_SHADOW_PLACED with *slot the texture and *alien set for the walker's own shadow.
enum { ROBOT_SHADOW_NONE = 0, ROBOT_SHADOW_RESET = 1, ROBOT_SHADOW_PLACED = 2 };
int placeRobotShadow(const Robot* r, int tilt, int* slot, bool* alien);
// The grey of a placed shadow while the robot teleports (the phase logged): ROBOT_SHADOW_HIDDEN in the
// first half of the phase (nothing drawn, the pass's colour not set back), the grey 0..248 rising over the
// second half, ROBOT_SHADOW_PASS_GREY when the pass's own colour stays.
enum { ROBOT_SHADOW_HIDDEN = -2, ROBOT_SHADOW_PASS_GREY = -1 };
int robotShadowTeleportGrey(const Robot* r);
// Robots lying flat on the screen show no shadow: at or beyond this tilt either way.
constexpr int ROBOT_SHADOW_TILT_LIMIT = 62;

// Adjustables of the robot drawing.
extern float robot_ambient, robot_static_light_mult;
// The shadow of the builds that draw it.
extern float robot_shadow_bound, alien_shadow_size, shd_level, alien_shadow_disp, alien_shadow_disp2,
    alien_shadow_deform;
extern uint8_t shieldHightlight[3];
extern int32_t frozen_robot_intensity;
extern int32_t danger_indicator_scale, danger_glow_alpha;
extern float danger_glow_size;
extern uint8_t infected_color[3];
extern int32_t infected_alpha, infected_no;
extern float infected_radius, infected_level, infected_size;
extern int32_t chain_gun_disapear_time, robot_blur_len, robot_blur_delay, robot_blur_alpha, robot_blur_intensity;
