// A box mesh standing over the origin on the recording device, the camera 1500 units off it.
#pragma once
#include "engine3d/mesh_draw.h"
#include "tests/render_d3d/d3d_fixture.h"
#include "tests/support/box_obstacle.h"

class D3dBoxMesh : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    initLookupTables();
    lookAtOrigin(1500.0f);
    gViewChanged = 1;
    box_.mesh.UpdateBounds();
  }
  kvtest::BoxObstacle box_{-60.0f, -60.0f, 60.0f, 60.0f, -120.0f};
};
