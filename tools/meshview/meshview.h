// The mesh viewer: loads mesh files with their material lists and a level light file, lights them and
// draws them through the engine's mesh drawing into the software renderer's frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MeshObject;

// One mesh file to show. Every mesh section of the file is drawn.
struct MeshViewItem {
  std::string mesh;         // mesh file (text or binary form), read through the packs, then the disk
  std::string materials;    // its material list ("": none; the mesh's material names must be known)
  int elementTextures = 0;  // 1: the list's textures come from "elemtxt\", 0: from "txt\"
  float x = 0, y = 0;       // moved by, world units, after turning
  int rotation = 0;         // turned about the z axis by, 256 steps a turn
  bool seat = false;        // set down onto the surface of the first mesh loaded (the ground)
};

// A dynamic light (as an explosion or a lamp effect makes one), added to the static lighting.
struct MeshViewFlash {
  float x = 0, y = 0, z = 0;
  float r = 255, g = 255, b = 255;  // colour, 0..255
  float reach = 1000;               // full strength up to a third of it, nothing beyond it
};

// The camera in the game's terms (ui/view.h): the point looked at on the ground plane, the distance
// (negative: above and behind the point), the rotation and the tilt, 256 steps a turn.
struct MeshViewCamera {
  int rotation = 0;
  int tilt = -40;  // the game looks down with negative tilts (screen down is world up for positive ones)
  float x = 0, y = 0, z = -2000;
};

struct MeshViewSettings {
  std::vector<MeshViewItem> items;
  std::string lights;  // level light file ("": no static lights but the ambient and the sun)
  std::vector<MeshViewFlash> flashes;
  // Static lighting terms (the game reads them from adjust.ini; these are its sample values).
  float ambient = 120.0f;
  float staticMultiplier = 1.0f;
  float shadowIntensity = 0.3f;
  float maxDim = 0.6f;
  float sunX = 8000.0f, sunY = -32000.0f, sunZ = -20000.0f;
  int mmx = 1;             // the renderer's colour path
  int pixelFormat = 565;   // 565 or 555
};

struct MeshViewFrame {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  std::vector<uint8_t> rgb() const;  // 8-bit RGB of the frame
};

class MeshView {
 public:
  MeshView();
  ~MeshView();
  MeshView(const MeshView&) = delete;
  MeshView& operator=(const MeshView&) = delete;

  // Opens the display in the settings' pixel format, loads the material lists, meshes and lights and
  // lights the meshes. False with a reason in error when a file is missing or was refused.
  bool Load(const MeshViewSettings& settings, std::string* error);
  // A camera at the given rotation and tilt that frames every loaded mesh.
  MeshViewCamera FramingCamera(int rotation, int tilt) const;
  // Draws every mesh from the camera into a cleared frame and presents it.
  void Draw(const MeshViewCamera& camera, MeshViewFrame* out);
  // Triangles handed to the renderer by the last Draw.
  int trianglesDrawn() const { return triangles_; }
  const std::vector<std::unique_ptr<MeshObject>>& meshes() const { return meshes_; }

 private:
  std::vector<std::unique_ptr<MeshObject>> meshes_;
  MeshViewSettings settings_;
  int triangles_ = 0;
  bool open_ = false;
};

// The highest surface point of a mesh above (x, y) (the smallest z; +z is down); false when no face
// covers the point.
bool meshSurfaceZ(const MeshObject& ground, float x, float y, float* z);
