// The level viewer: loads a campaign level from the mounted packs as the game starts one and draws one
// frame of it (ground, lake beds, water, obstacles, main bases, switch glows) through the software renderer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/view.h"

struct LevelViewSettings {
  std::string level;       // a name from maps\levels.txt, e.g. "lev_01" (loaded from maps\NAME\NAME)
  int mmx = 1;             // the renderer's colour path
  int pixelFormat = 565;   // 565 or 555
};

struct LevelViewFrame {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  std::vector<uint8_t> rgb() const;  // 8-bit RGB of the frame
};

// Counts of what the last frame drew, for tests and the tool's summary line.
struct LevelViewStats {
  int groundTriangles = 0;    // floor and lake-bed triangles handed to the renderer
  int waterTriangles = 0;     // liquid surface triangles
  int obstacleTriangles = 0;  // obstacle and main-base triangles
  int switchTriangles = 0;    // trigger glows and level switches
};

// Across the river of lev_b1 from a raised, turned camera: the lowered bed under its water, the wall,
// the rocks, the boulder and the tunnel in one picture (a view the tests and benchmarks share).
inline ViewParams riverOverviewCamera() {
  ViewParams camera{};
  camera.rotation = 32;
  camera.tilt = -40;
  camera.x = 2000.0f;
  camera.y = 1800.0f;
  camera.z = -3000.0f;
  return camera;
}

// A gate in its cell seen from a raised camera that looks along the gate's frame (from the south for a
// frame along x, from the west for one along y).
inline ViewParams gateFrameCamera(int gateX, int gateY, bool alongX) {
  const float cx = static_cast<float>(gateX) * 200.0f + 100.0f, cy = static_cast<float>(gateY) * 200.0f + 100.0f;
  ViewParams camera{};
  camera.rotation = alongX ? 0 : 192;
  camera.tilt = -40;
  camera.x = alongX ? cx : cx - 300.0f;
  camera.y = alongX ? cy + 300.0f : cy;
  camera.z = -1100.0f;
  return camera;
}

// Straight down onto lev_01's gate plate (cell 7, 6), whose glow the tests light.
inline ViewParams gatePlateCamera() {
  ViewParams camera{};
  camera.x = 7 * 200 + 100;
  camera.y = 6 * 200 + 100;
  camera.z = -1750.0f;
  return camera;
}

// The side and index of a campaign level in the lists, as the menu would set them; false when absent.
bool findCampaignLevel(const std::string& name, int* side, int* index);

class LevelView {
 public:
  LevelView() = default;
  ~LevelView();
  LevelView(const LevelView&) = delete;
  LevelView& operator=(const LevelView&) = delete;

  // Needs the packs mounted and the adjustables loaded. Opens the display, loads the ground tiles, the
  // obstacle catalogue and the main bases' models, then the level set and its data, and sets the
  // level's initial camera. False with a reason when the level is not in the lists or did not load.
  bool Load(const LevelViewSettings& settings, std::string* error);
  // A robot steps on the trigger cell (x, y) and stays: the trigger fires and its glow is advanced by
  // the given number of logic frames, in which its obstacles move too. False when the cell holds no trigger.
  bool PressTrigger(int x, int y, int frames);
  // The level's camera flight views: 0 above the local base, 1 over the centre.
  ViewParams InitialView(int index) const;
  // The view the game opens the level on: where its camera flight starts, above the local base.
  ViewParams OpeningView() const;
  // Draws one frame from the camera into a cleared frame and presents it.
  void Draw(const ViewParams& camera, LevelViewFrame* out);
  // Further passes of a frame (a battle's): lights before the ground (light spots, dynamic lights),
  // objects after the obstacles and bases (robots, shots, effects); ground right over the ground.
  void SetWorldPasses(std::function<void()> lights, std::function<void()> objects,
                      std::function<void()> ground = {}) {
    lightsPass_ = std::move(lights);
    objectsPass_ = std::move(objects);
    groundPass_ = std::move(ground);
  }
  const LevelViewStats& stats() const { return stats_; }

 private:
  LevelViewSettings settings_;
  LevelViewStats stats_;
  bool open_ = false;
  std::function<void()> lightsPass_, objectsPass_, groundPass_;
};
