// The robots' visual states as both renderers' robot pictures show them: three rows of four robots on the
// effect world's level, each in one state, and the two cameras over them.
#pragma once
#include "logic/logic_loop.h"
#include "platform/platform.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "ui/view.h"

namespace robotstates {
struct State {
  int x, y, head, legs;
  void (*set)(Robot*);
};

// Three rows of four: plain, shielded, frozen, infected; walking, a cube folding, mine glow, boostered;
// chain gun firing and hit, teleporting in, materialising, nuke shaking.
inline const State kStates[] = {
    {13, 5, 0, 0, [](Robot*) {}},
    {15, 5, 1, 1, [](Robot* r) { r->shield = 100; }},
    {17, 5, 2, 3, [](Robot* r) { r->frozen_timer = 50; }},
    {19, 5, 8, 4, [](Robot* r) { r->infected = 1; }},
    {13, 7, 9, 8, [](Robot* r) { r->legs->frame = 12; r->legs->segment_walking = 1; }},
    {15, 7, 10, 15, [](Robot* r) { r->stop_counter = 12; }},
    {17, 7, 3, 1, [](Robot* r) { r->mine_timer = 40; }},
    {19, 7, 5, 0, [](Robot* r) { r->boostered = 1; }},
    {13, 9, 0, 1, [](Robot* r) { r->chaingun_firing = 1; r->firing_frames = 2; r->chaingun_hit = 1; r->chaingun_hit_frames = 3; }},
    {15, 9, 6, 3, [](Robot* r) { r->teleport_phase = 48; }},
    {17, 9, 12, 8, [](Robot* r) { r->creation_tick = platTicks() - 36 * 8; }},
    {19, 9, 7, 4, [](Robot* r) { r->nuke_countdown = 20; }},
};

// Places every state's robot of player 0, facing north, long past its fade-in unless its state says
// otherwise; the first that cannot be placed is answered (null when all stand). The materialising robot
// counts its age on the tick clock: the pictures are taken with the clock stopped (StoppedClock).
inline const State* placeRobotStates() {
  for (const State& s : kStates) {
    Robot* r = placeRobot(0, s.x, s.y, s.head, s.legs, -1);
    if (!r) return &s;
    markRobotLongBuilt(r);
    r->heading = 64;
    s.set(r);
  }
  return nullptr;
}

// Stops the tick clock for the scene's lifetime, so the materialising robot keeps its age while drawn.
struct StoppedClock {
  StoppedClock() { platSetClock([] { return 90000u; }); }
  ~StoppedClock() { platSetClock(nullptr); }
  StoppedClock(const StoppedClock&) = delete;
  StoppedClock& operator=(const StoppedClock&) = delete;
};

// Looking down at a cell from the south-west, close enough for a robot to fill a tenth of the frame.
inline ViewParams cameraAt(float cellX, float cellY, float height) {
  ViewParams c{};
  c.rotation = 0;
  c.tilt = -50;
  c.x = cellX * 200.0f + 100.0f;
  c.y = cellY * 200.0f + 100.0f;
  c.z = -height;
  return c;
}
// The whole scene, and the overlays up close (the first two rows from nearer).
inline ViewParams wholeCamera() { return cameraAt(16.0f, 7.0f, 2400.0f); }
inline ViewParams nearCamera() { return cameraAt(16.0f, 5.0f, 1100.0f); }
}  // namespace robotstates
