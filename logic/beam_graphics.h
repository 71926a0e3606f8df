// Beam and band drawing of the weapon effects: the laser beam, the force-field band and flat effect quads.
#pragma once
#include <cstdint>

#include "engine3d/mesh_types.h"

// Texture slots of the effect textures (0 until the effect textures are loaded).
extern int32_t eraserTextureNo, buzzerTextureNo, laserTextureNo, laser1TextureNo, bluetrTextureNo, forceTextureNo,
    pulsarTextureNo, clickGreenTextureNo, clickRedTextureNo, stopTextureNo, shieldTextureNo;
// The white click ring ("effect\click.3df"), loaded by the hardware builds only; the Glide-style build
// tints it by the mark's kind (0 in the software build).
extern int32_t clickMarkTextureNo;
// The ground patches' textures: one table in the order ice, glue, oil (a patch's table index picks one),
// each entry also under its own name.
extern int32_t realPatchTextures[3];
inline int32_t& realIceTextureNo = realPatchTextures[0];
inline int32_t& realGlueTextureNo = realPatchTextures[1];
inline int32_t& realOilTextureNo = realPatchTextures[2];
// The disturber waves' textures: the base's blast wave, a ring over a base, a plain ring.
extern int32_t disturbTextureNo[3];

// Loads the effect textures, each into the next texture slot counting down (graphics start-up), and
// builds the effect templates.
void InitEffectTextures();

// Faces and vertices of an effect drawn through the effect-face clipper: built once, then only the
// positions, coordinates and colours that change are written per draw.
template <int FACES, int VERTICES>
struct EffectTemplate {
  Face faces[FACES];
  Vertex vertices[VERTICES];
};
// The spot triangle (texture spotTextureNo, which nothing sets), the force-field band, the long
// laser's quad, the shield rings' three quads and the chain-gun flash's two quads.
extern EffectTemplate<1, 3> gSpotTriangle;
extern EffectTemplate<2, 4> gForceFieldQuad;
extern EffectTemplate<2, 4> gLaserQuad;
extern EffectTemplate<6, 12> gShieldTemplate;
extern EffectTemplate<4, 8> gChainGunTemplate;
extern int32_t spotTextureNo;
extern float spot_texture_u1, spot_texture_v1, spot_texture_u2, spot_texture_v2, spot_texture_u3, spot_texture_v3,
    chain_gun_texture_size;
// Rebuilds the spot triangle and the force-field band from the current texture sizes and the six
// spot_texture_ adjustables (also the console's recalcSpot).
void recalcSpotGeometry();
// Builds every template anew from the textures loaded (the effect textures' start-up does it in steps).
void buildEffectTemplates();
// The texel size of an effect texture's slot (256 for a slot that holds none yet).
float effectTextureWidth(int slot);
float effectTextureHeight(int slot);
// The same, rounded to whole texels: the sizes the templates and the buzzer's strip take.
float roundedWidth(int slot);
float roundedHeight(int slot);
extern float force_field_down_level, force_field_up_level, force_field_speed, force_field_map_scale;

// The projected corners of the last beam: far and near end of edge B, far and near end of edge A. u runs
// along the beam in texture lengths; s and t are the corner's texels in the beam's texture slot (t from
// the beam's v range: its start on edge A, its end on edge B).
struct BeamCorner {
  float sx, sy, oow, u;
  float s, t;
};
extern BeamCorner gBeamQuad[4];
// Beams and bands handed to the renderer since the last reset (tests read it).
extern int32_t gBeamsDrawn;

// The two long edges of a beam of the given width between two world points, across the line of sight:
// start and end of edge A (start - side), then of edge B (start + side), each with its texture coordinate
// along the beam (scrolling with the display frame), clipped to the view's side planes. 0 when the beam
// lies wholly outside one side plane; a beam lined up with the eye gives two coinciding edges.
// The side vector of a beam segment d seen along e (the eye minus the segment's start): e x d scaled to
// half the width through fastInvSqrt. False, and a zero vector, when the segment points at the eye.
bool beamHalfSide(const float e[3], const float d[3], float width, float side[3]);
struct BeamEdgeEnd {
  float p[3];
  float u;
};
int beamEdges(const float start[3], const float end[3], float width, float uPerLength, float scrollSpeed,
              BeamEdgeEnd edges[4]);
// Projects a beam of the given width between two world points (z as the world keeps it); 0 when it
// lies wholly outside one side plane of the view.
int projectBeamQuad(const float start[3], const float end[3], float width, int texture, float texScale,
                    float scrollSpeed, float vStart, float vEnd);
// The boostered laser's beam; each renderer draws it in its own way.
void drawLaserBeam(const float start[3], const float end[3]);
// The force-field band between two ground points at a grey intensity 0..255.
void drawForceFieldBeam(const float p1[3], const float p2[3], int intensity);
// One glowing pipe of the pipe model from p1 towards p2 (only x and y are read) at height z, pulsing in
// brightness with the display frame; nothing without the pipe model.
void drawPipe(const float p1[3], const float p2[3], float z);
// Two faces over four world corners (in order round the quad), texture coordinates 0..size, each vertex
// at the brightness (0..255, its red, green and blue), drawn translucent and additive in the colour through
// the effect-face clipper.
void drawEffectQuad(const float corners[4][3], uint32_t colour, int texture, float uSize, float vSize,
                    float brightness = 255.0f);
// The laser bolt: the four world corners written into gLaserQuad, whose two faces are then drawn
// translucent and additive in the colour through the effect-face clipper.
void drawLaserQuad(const float corners[4][3], uint32_t colour);
// A strip of faces (0,1,2), (1,2,3), ... over the vertices, drawn as above.
void drawEffectStrip(Vertex* vertices, int vertexCount, uint32_t colour, int texture);
