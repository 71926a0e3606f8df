// The generator's walker as both parts of a test robot (not in the robot list) on a 32 by 32 map with
// dark ground: the set-up of the Direct3D-style robot drawing tests.
#pragma once
#include <cstring>

#include "battlefield/grid.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "robots/robot_head.h"
#include "tests/render_d3d/d3d_model_fixture.h"
#include "tests/support/test_robot.h"

class D3dRobot : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(loadWalker());
    setMapSize(32, 32);
    std::memset(GroundMap, 0, sizeof GroundMap);
    head_.Desc = 100;
    legs_.Desc = 200;
    legs_.model = model_;
    robot_ = testrobot::makeRobot(&head_, &legs_);
    robot_->head->model = model_;
  }
  void TearDown() override {
    delete robot_;
    robot_ = nullptr;
    legs_.model = nullptr;  // the fixture owns the model
    std::memset(GroundMap, 0, sizeof GroundMap);
    D3dModel::TearDown();
  }
  // The vertex colours of every draw recorded.
  std::vector<uint32_t> colours() const {
    std::vector<uint32_t> out;
    for (const PlatDeviceCall* d : draws())
      for (const PlatTLVertex& v : d->vertices) out.push_back(v.color);
    return out;
  }
  HeadDefinition head_{0};
  LegsDefinition legs_{LEGS_INDEX_BASE};
  Robot* robot_ = nullptr;
};
