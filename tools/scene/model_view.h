// Animated models and menu scenes drawn through the engine and the software renderer into a frame.
#pragma once
#include <string>

#include "tools/scene/scene.h"

struct ModelView {
  std::string base;          // game path without extension: "<base>.txt", "<base>.msh", "<base>.msa"
  std::string materialList;  // empty: "<base>.txt"
  int anim = 0;              // animation slot (slots above 0 read "<base><slot>.msa")
  int frame = 0;
  int angle = 0;             // heading, 256 steps per turn
  float loadScale = 1.0f;
  bool twoSided = false;     // the model turns no face away (as the effect loaders ask of some)
  bool effect = false;       // drawn as an effect: no vertex shading, the effects' clip routine
  bool exact = false;        // drawn as a mark: the exact per-face back-face test away from the rest pose
  float drawScale = 0.0f;    // not 0: drawn by the scaled members at this scale (always through the clipper)
  unsigned blend = 0;        // render-state bits OR-ed in for the draw: 0, translucent, or translucent + additive
  // The camera: looks at (0, 0) from this distance, tilted by this many steps.
  float distance = -900.0f;
  int tilt = -40;
  int rotation = 0;
};

// Draws one animated model at a frame. The game files are read through the mounted packs and the
// current directory. False with the reason when a file was refused or the model was not drawn.
bool renderModel(const ModelView& view, SceneFrame* out, std::string* error);

// Draws the main-menu scenes as the menu does: two entries (one highlighted) and the logos, at a frame.
bool renderMenu(int frame, SceneFrame* out, std::string* error);
