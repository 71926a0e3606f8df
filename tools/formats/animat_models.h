// Animated models and menu scenes of our own design, as descriptions the generator, tests and tools share.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"

namespace kv_formats {

using MaterialRows = std::vector<std::pair<std::string, std::string>>;

// One Animat: its game paths (without extension), material list, mesh and animations (slot 0 first;
// the files are "<base>.msa" for slot 0 and "<base><slot>.msa" for the others).
struct AnimatModelDesc {
  std::string base;         // e.g. "robots\\kvwalker"
  std::string materialList; // game path of the material list
  std::string animationBase;  // base of the .msa files (shared by the four base tops)
  MaterialRows materials;
  MeshFileDesc mesh;
  std::vector<MsaDesc> animations;
};

// A part: its vertices as in the model at rest, then "Matrix:" (identity) and "Translation:" (pivot).
// The part is given as the mesh builder makes it (faces turned outward for the plain-mesh loader).
void addAnimatPart(MeshFileDesc& mesh, MeshSectionDesc part, float px, float py, float pz);

// The sample models: the main base rings (three colours), the four base tops, the taran and the
// two-part walking test robot.
std::vector<AnimatModelDesc> sampleAnimatModels();
// The test robot alone: parts "torso" and "legs", slot 0 a 16-frame walk, slot 1 an 8-frame turn.
AnimatModelDesc walkerModel();

struct MenuSceneDesc {
  std::string name;  // "trumna", "trumnah", "napis", "a", "b"
  MaterialRows materials;
  MeshFileDesc mesh;
  MsaDesc animation;
  std::string lights;  // the scene light file, empty for the scenes that share trumna.lts
};
std::vector<MenuSceneDesc> menuScenes();

// Textures the models and scenes use, by game path ("txt\\kvwood.3df" ...).
std::vector<std::pair<std::string, std::vector<uint8_t>>> animatTextures();

}  // namespace kv_formats
