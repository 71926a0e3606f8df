// The Glide-style build's board state for each effect look (tests read the table).
#pragma once
#include <cstdint>

#include "logic/effect_look.h"
#include "platform/glide_device.h"

enum class GlideEffectBlend : uint8_t { Opaque, Additive, Screen, Transparent };
enum class GlideEffectCombine : uint8_t { Tinted, Flat, TexturedGouraud };
struct GlideEffectLook {
  GlideEffectBlend blend;
  GlideEffectCombine combine;
  bool constantAlpha;   // the blend weighs by the constant's alpha
  bool depthWritesOff;  // tested, not written, while drawn
  bool chromaKey;       // black texels keyed out while drawn
  bool whiteAfter;      // the constant is white again afterwards
  bool onGround;        // drawn in the ground's pass: no depth test, as the ground has none
  bool depthUntouched;  // depth writes stay as the pass left them (set neither way)
  bool chromaOff;       // chroma keying switched off before drawing (a key a trail left would cut it)
  bool gouraudAfter;    // the textured Gouraud combine again afterwards (else the combines stay as set)
  // Sets only its blend, combines, chroma key (when keyed) and depth writes, and ends with the depth
  // writes on (and, with opaqueAfter, the opaque blend) leaving everything else as it drew.
  bool bare;
  bool opaqueAfter;
  bool nothingAfter;  // sends nothing afterwards: it drew in the opaque state with depth writes on
  bool chromaOffAfter;  // chroma keying switched off once more after drawing (sent even with nothingAfter)
  bool constantSent;    // its constant goes to the board at the start even when the board holds it
};
const GlideEffectLook& glideEffectLook(EffectLook look);
// Looks in force (0 between effects).
int glideEffectLookDepth();

// A beam's quad as board vertices, projected by this build's camera: edge one (from side D, to side C)
// carries t = tOne, edge two (from side B, to side A) t = tTwo; u scrolls along the beam. 0 when the beam
// lies wholly outside one side plane of the view (or reaches behind the eye), and nothing is written.
int buildBeamQuad(const float from[3], const float to[3], float width, float uPerLength, float scrollSpeed, float tOne,
                  float tTwo, int slot);
extern PlatGrVertex gBeamA, gBeamB, gBeamC, gBeamD;

// The eraser's camera-facing beam between two points: its quad by buildBeamQuad in the eraser texture,
// added at half strength without depth writes; leaves the opaque blend, depth writes and the white constant.
void drawEraserBeam(const float from[3], const float to[3]);
// The eraser's jagged bolt: four points (the inner two jittered sideways), eight vertices and six faces
// through the effect clipper, in the state of the eraser beam.
void drawEraserBolt(const float from[3], const float to[3]);
