// The free-object pass's vertex stamps, the same in every build: the blended obstacle pass starts a new
// transform generation (the pass counter two past the stamp, the stamp on by one), and the free objects
// then draw under the pass counter + 1, so neither reuses a stamp the robots' pass left on shared corners.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battlefield/obstacles.h"
#include "engine3d/mesh_draw.h"
#include "robots/free_object.h"
#include "robots/robot.h"
#include "ui/gameplay.h"

namespace kvtest {
class StampProbe : public FreeObject {
 public:
  std::vector<uint32_t> stamps, passes;
  void Draw() override {
    stamps.push_back(gVertexStamp);
    passes.push_back(gDrawPassCounter);
  }
  void DrawGround() override {}
  void UpdatePos() override {}
};

// Runs the pass from a few stamps with a probe as the only free object and the obstacles hidden: the new
// generation comes whether or not the obstacles are drawn.
inline void expectFreshStampsInTheFreeObjectPass() {
  const uint32_t savedStamp = gVertexStamp, savedPasses = gDrawPassCounter;
  const int32_t savedHideObstacles = hide_obstacles, savedHideFree = hide_free_objects;
  FreeObject* const savedList = gFreeObjects;
  hide_obstacles = 1;
  hide_free_objects = 0;
  for (const uint32_t start : {1u, 40u, 100000u}) {
    StampProbe probe;
    gFreeObjects = &probe;
    gVertexStamp = start;
    gDrawPassCounter = 3;
    drawFreeObjects();
    gFreeObjects = savedList;
    ASSERT_EQ(probe.stamps.size(), 1u) << start;
    EXPECT_EQ(probe.passes[0], start + 2) << "the pass counter two past the robots' stamp";
    EXPECT_EQ(probe.stamps[0], start + 3) << "the stamp one past the pass counter";
    EXPECT_EQ(gVertexStamp, start + 3) << start;
    EXPECT_EQ(gDrawPassCounter, start + 2) << start;
  }
  hide_obstacles = savedHideObstacles;
  hide_free_objects = savedHideFree;
  gVertexStamp = savedStamp;
  gDrawPassCounter = savedPasses;
}

// Notes the effects pass; draws nothing.
class EffectsProbe : public Obstacle {
 public:
  int effects = 0;
  void CalcLighting() override {}
  void FetchCommonColours() override {}
  void DrawAll() override {}
  void DrawBlended() override {}
  void DrawOpaque(int) override {}
  void DrawEffects() override { ++effects; }
  void CastShadow() override {}
};

// The switches that hide the blended objects and the extras act inside the passes themselves, so a scene
// of its own that calls them (the credits) honours them as the game frame does: a hidden pass draws
// nothing and leaves the stamps and the render state as they were.
inline void expectTheHideSwitchesActInsideThePasses() {
  const uint32_t savedStamp = gVertexStamp, savedPasses = gDrawPassCounter, savedState = gRenderState;
  const int32_t savedHideFree = hide_free_objects, savedHideExtras = hide_robot_extras;
  const int32_t savedHideObstacles = hide_obstacles;
  FreeObject* const savedList = gFreeObjects;
  Obstacle* const savedObstacles = gObstacleList;
  Robot* const savedRobots = gRobots;
  hide_obstacles = 1;
  gRobots = nullptr;
  for (const int hidden : {1, 0}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    StampProbe probe;
    EffectsProbe obstacle;
    gFreeObjects = &probe;
    gObstacleList = &obstacle;
    hide_free_objects = hide_robot_extras = hidden;
    gVertexStamp = 40;
    gDrawPassCounter = 3;
    gRenderState = 0x10005u;
    drawFreeObjects();
    drawRobotExtras();
    gFreeObjects = savedList;
    gObstacleList = savedObstacles;
    EXPECT_EQ(probe.stamps.size(), hidden ? 0u : 1u) << "free objects drawn";
    EXPECT_EQ(obstacle.effects, hidden ? 0 : 1) << "obstacle effects drawn";
    if (hidden) {
      EXPECT_EQ(gVertexStamp, 40u);
      EXPECT_EQ(gDrawPassCounter, 3u);
      EXPECT_EQ(gRenderState, 0x10005u);
    }
  }
  gRobots = savedRobots;
  hide_obstacles = savedHideObstacles;
  hide_free_objects = savedHideFree;
  hide_robot_extras = savedHideExtras;
  gVertexStamp = savedStamp;
  gDrawPassCounter = savedPasses;
  gRenderState = savedState;
}
}  // namespace kvtest
