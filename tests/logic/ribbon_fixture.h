// A straight camera for ribbon tests: depth is z, sx = 320 + x * 12 / z, sy = 240 + y * 12 / z, and a
// trail of points along x at depth 12 (one world unit one pixel), the newest at x = 0.
#pragma once
#include <memory>

#include "engine3d/camera.h"
#include "logic/ribbon_trail.h"
#include "ui/view.h"

class RibbonCamera {
 public:
  RibbonCamera() {
    float* f[] = {&vaSin_raSin, &vaSin_raCos, &vaCos, &gCamDC, &gCamXX, &gCamXY, &gCamXC, &gCamYX, &gCamYY,
                  &gCamYZ, &gCamYC, &gScreenCentreX, &gScreenCentreY, &gProjDepthScale, &gProjScaleY12};
    const float v[] = {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 320, 240, 12, 1};
    for (int i = 0; i < COUNT; ++i) {
      ptr_[i] = f[i];
      saved_[i] = *f[i];
      *f[i] = v[i];
    }
    savedView_[0] = gViewX, savedView_[1] = gViewY, savedView_[2] = gViewWidth, savedView_[3] = gViewHeight;
    gViewX = 0, gViewY = 0, gViewWidth = 640, gViewHeight = 480;
  }
  ~RibbonCamera() {
    for (int i = 0; i < COUNT; ++i) *ptr_[i] = saved_[i];
    gViewX = savedView_[0], gViewY = savedView_[1], gViewWidth = savedView_[2], gViewHeight = savedView_[3];
  }
  // Four points 100 apart, size 20 and decay 0.5; the ring's newest entry first.
  static std::unique_ptr<SmokeTrail> straightTrail(int texture = 3) {
    const float start[3] = {0, 0, 12};
    auto t = std::make_unique<SmokeTrail>(4, start, 20.0f, texture, 0.5f);
    for (int i = 0; i < 4; ++i) {
      t->points[i][0] = 100.0f * i;
      t->points[i][1] = 0.0f;
      t->points[i][2] = 12.0f;
    }
    t->head = 0;
    return t;
  }

 private:
  static constexpr int COUNT = 15;
  float* ptr_[COUNT];
  float saved_[COUNT];
  int32_t savedView_[4];
};
