// The scattered draw's shared step: each renderer library's Animat::DrawScattered places the parts
// through it, then hands the parts' alphas to its device in its own way.
#pragma once
#include <cstdint>

#include "engine3d/animat.h"

// Moves every part's vertices by its offset, turned by the angle and the spin (each vertex once: the
// vertex stamp advances); with alphaIntoVertices each part's alpha goes into its vertices' alpha. False
// when the model has no prepared mesh.
bool placeScatteredParts(Animat& model, float x, float y, float z, int angle, const Point3D* offsets,
                         const uint8_t* alpha, float spin, bool alphaIntoVertices);
