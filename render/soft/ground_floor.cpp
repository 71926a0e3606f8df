// The battlefield floor: dry triangles at height 0 and lake beds at their depth; the ground clip batch.
#include <cmath>
#include <cstdint>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "logic/ground_effects.h"
#include "render/ground_view.h"
#include "render/render.h"
#include "render/soft/ground_internal.h"

static_assert(4 * sizeof(GrVertex) <= 256, "the four drawing slots fit the battlefield's scratch block");

GrVertex* groundScratch() {
  // Before the battlefield has started (a renderer test) there is no block yet: this one stands in.
  alignas(32) static GrVertex standIn[4];
  return gGroundScratch ? reinterpret_cast<GrVertex*>(gGroundScratch) : standIn;
}

void useTexture(int slot) {
  if (slot != gCurrentTexture) selectTexture(slot);
}

// ---- The clip batch ----


// The lake bed's depth factor. One that is not positive would divide by zero in the clip batch and,
// on the direct path, give a reciprocal depth of 0, which the renderer draws in front of everything:
// it counts as 1 on both paths.
namespace {
float lakeBedDepthFactor() { return (oow_mult > 0.0f && std::isfinite(oow_mult)) ? oow_mult : 1.0f; }
}  // namespace

void drawGroundClip() {
  GroundClipBatch& b = gGroundClip;
  // The floor and the lake bed hand their lists to the clip batch whether or not they hold a face (an
  // empty call still sets the clipper's animation clock); the liquids only when they hold one.
  if (b.faceCount > 0 || b.kind != GroundClipKind::Liquid) {
    const bool lakeBed = b.kind == GroundClipKind::LakeBed;
    // The lake bed comes out at its usual screen position with w scaled by oow_mult.
    const float factor = lakeBedDepthFactor();
    const float saved[8] = {gProjDepthScale, gCamXX, gCamXY, gCamXC, gCamYX, gCamYY, gCamYZ, gCamYC};
    if (lakeBed) {
      gProjDepthScale *= factor;
      gCamXX /= factor;
      gCamXY /= factor;
      gCamXC /= factor;
      gCamYX /= factor;
      gCamYY /= factor;
      gCamYZ /= factor;
      gCamYC /= factor;
    }
    // The floor's faces name the planes all their corners lie inside; the liquid's are clipped fully.
    // The switch is off again afterwards: every other clip call clips its faces fully.
    gClipFaceMask = b.kind == GroundClipKind::Liquid ? 0 : 1;
    clipGroundRun(gGroundClipFaces, b.faceCount);
    gClipFaceMask = 0;
    if (lakeBed) {
      gProjDepthScale = saved[0];
      gCamXX = saved[1];
      gCamXY = saved[2];
      gCamXC = saved[3];
      gCamYX = saved[4];
      gCamYY = saved[5];
      gCamYZ = saved[6];
      gCamYC = saved[7];
    }
  } else {
    ++gVertexStamp;
  }
  b.vertexCount = 0;
  b.faceCount = 0;
}

// ---- Floor and lake bed ----

namespace {
inline uint8_t clipOf(int r, int c) { return GroundMap[r][c].groundClip; }

// Draws the floor cells of the visible rows; lakeBed picks the triangles under liquid and their depth.
void floorCells(bool lakeBed) {
  const VisibleGroundArea& vg = VisibleGround;
  const float depthFactor = lakeBed ? lakeBedDepthFactor() : 1.0f;
  GrVertex* const scratch = groundScratch();
  beginGroundClip(lakeBed ? GroundClipKind::LakeBed : GroundClipKind::Floor);
  for (int r = vg.firstRow; r < vg.lastRow; ++r) {
    if (r < 0 || r + 1 >= MAX_MAP_SIZE) continue;
    const int c1 = vg.rowLast[r] < MAX_MAP_SIZE - 1 ? vg.rowLast[r] : MAX_MAP_SIZE - 1;
    for (int c = vg.rowFirst[r] < 0 ? 0 : vg.rowFirst[r]; c < c1; ++c) {
      const GroundCell& cell = GroundMap[r][c];
      const uint8_t liquid = LiquidTriangleMap[r][c] & 3;
      // Triangle A is bit 0, B bit 1; the lake bed draws the set ones, the floor the clear ones.
      const uint8_t wanted = lakeBed ? liquid : static_cast<uint8_t>(~liquid & 3);
      if (!wanted || cell.groundTile >= TILE_CUT_AWAY) continue;
      const uint8_t k0 = clipOf(r, c), k1 = clipOf(r, c + 1), k2 = clipOf(r + 1, c + 1), k3 = clipOf(r + 1, c);
      if (k0 & k1 & k2 & k3) continue;
      const int32_t textureId = gTileCatalogue[cell.groundTile].firstSlot;
      const float (*uv)[2] = TileTexCoords[cell.groundOrientation & 15];
      const int* slots = SLOT_CORNER[cell.flipDiagonal ? 1 : 0];
      if ((k0 | k1 | k2 | k3) == 0) {
        for (int s = 0; s < 4; ++s) {
          const int k = slots[s];
          const int vr = r + CORNER_ROW[k], vc = c + CORNER_COL[k];
          const GroundScreenVertex& p = GroundScreenMap[vr][vc];
          GrVertex& g = scratch[s];
          g.x = p.x;
          g.y = p.y;
          g.oow = p.w * depthFactor;
          g.tmuvtx[0].sow = uv[k][0];
          g.tmuvtx[0].tow = uv[k][1];
          float rgb[3];
          cornerLight(vr, vc, rgb);
          g.r = rgb[0];
          g.g = rgb[1];
          g.b = rgb[2];
        }
        useTexture(groundTextureSlot(textureId));
        if (wanted & 1) {
          drawTriangle(&scratch[0], &scratch[1], &scratch[2]);
          ++gTrianglesPerFrame;
        }
        if (wanted & 2) {
          drawTriangle(&scratch[0], &scratch[2], &scratch[3]);
          ++gTrianglesPerFrame;
        }
        continue;
      }
      if (ground_no_clipping) continue;
      reserveGroundClip(4, 2);
      // The corners go to the list row by row (slots 0, 1, 3, 2), so triangle A is (q0, q1, q3) and
      // B is (q0, q3, q2).
      static constexpr int ROW_ORDER[4] = {0, 1, 3, 2};
      int q[4];
      for (int s = 0; s < 4; ++s) {
        const int k = slots[ROW_ORDER[s]];
        const int vr = r + CORNER_ROW[k], vc = c + CORNER_COL[k];
        const GroundCell& g = GroundMap[vr][vc];
        float rgb[3];
        cornerLight(vr, vc, rgb);
        const float z = lakeBed ? LevelHeight[levelIndex(g.level)] : 0.0f;
        q[s] = addGroundClipVertex(static_cast<float>(vc) * 200.0f + waveOffset(g.wavePhaseX),
                                   static_cast<float>(vr) * 200.0f + waveOffset(g.wavePhaseY), z, uv[k][0], uv[k][1], rgb);
      }
      const uint8_t flags = static_cast<uint8_t>(~(k0 | k1 | k2 | k3) | 0x40);
      const uint16_t texture = static_cast<uint16_t>(textureId);
      if (wanted & 1) addGroundClipFace(q[0], q[1], q[3], texture, flags);
      if (wanted & 2) addGroundClipFace(q[0], q[3], q[2], texture, flags);
    }
  }
  if (!ground_no_clipping) drawGroundClip();
}
}  // namespace

void drawBottomCells() { floorCells(true); }

// This build keeps no texture selection across the ground passes.
void groundPrepared() {}

void drawBottom() {
  if (hide_ground) return;
  gRenderState &= ~0x3FF00u;
  gConstantColor = 0x80ffffff;
  gAlphaIntensity = 0;
  if (!hide_bottom) drawBottomCells();
}

void drawGround() {
  if (hide_ground || ground_bottom_only) return;
  gRenderState &= ~0x30000u;
  ++gVertexStamp;
  floorCells(false);
}
