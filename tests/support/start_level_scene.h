// The generated start level as the mesh pictures show it: the background, the lamps' light file and
// the elements set down on the hills by lamp 1; the engine's and the GL device's mesh tests share it.
#pragma once
#include "tools/meshview/meshview.h"

#include <string>
#include "tests/support/test_paths.h"

inline MeshViewSettings startLevelScene(bool flash) {
  MeshViewSettings s;
  MeshViewItem ground;
  ground.mesh = "lev_01.msh";
  ground.materials = "lev_01.txt";
  s.items.push_back(ground);
  struct Placed {
    const char* name;
    float x, y;
    int rotation;
  };
  const Placed placed[] = {{"kvbox", 4500, 4700, 0}, {"kvtank", 5900, 4800, 0}, {"kvwall", 5300, 3300, 20},
                           {"kvprism", 4300, 3800, 0}, {"kvcrate", 6100, 3900, 40}};
  for (const Placed& p : placed) {
    MeshViewItem e;
    e.mesh = std::string("elements\\") + p.name + ".msh";
    e.materials = std::string("elements\\") + p.name + ".txt";
    e.elementTextures = 1;
    e.x = p.x;
    e.y = p.y;
    e.rotation = p.rotation;
    e.seat = true;
    s.items.push_back(e);
  }
  // The editor writes level light files, so the generator leaves them loose beside the pack.
  s.lights = std::string(KV_BUILD_DIR) + "/DATA/maps/lev_01/lev_01.lts";
  if (flash) {
    MeshViewFlash f;
    f.x = 5700, f.y = 4500, f.z = -350;
    f.r = 255, f.g = 40, f.b = 20;
    f.reach = 900;
    s.flashes.push_back(f);
  }
  return s;
}
