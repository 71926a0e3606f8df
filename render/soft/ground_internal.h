// Shared state of the software ground passes: tables, projected vertices, the clip batch, cell helpers.
#pragma once
#include <cstdint>

#include "battlefield/grid.h"
#include "engine3d/mesh_types.h"
#include "render/grvertex.h"
#include "render/ground_view.h"


constexpr int WAVE_PHASES = 55;
constexpr int GROUND_LEVELS = 15;
extern const float WaveOffsets[WAVE_PHASES];
extern const float LevelHeight[GROUND_LEVELS];
extern const float SurfaceDepth[GROUND_LEVELS];
extern const float SurfaceAmplitude[GROUND_LEVELS];
extern const float WaterShadeBase[GROUND_LEVELS];
extern const float WaterShadeWave[GROUND_LEVELS];

// Bytes from a level file may hold anything: out-of-table values read as phase or level 0.
inline float waveOffset(uint8_t phase) { return phase < WAVE_PHASES ? WaveOffsets[phase] : 0.0f; }
inline int levelIndex(uint8_t level) { return level < GROUND_LEVELS ? level : 0; }
// Sine-table index of the surface wave at vertex (row, column) in the current frame.
int surfacePhase(int row, int column);
// Liquid surface height of a vertex in the current frame.
float surfaceHeight(int row, int column);

// The cell's corners (r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c) as row and column offsets.
constexpr int CORNER_ROW[4] = {0, 0, 1, 1};
constexpr int CORNER_COL[4] = {0, 1, 1, 0};
// Corner standing in each drawing slot, by flipDiagonal (0 or not).
constexpr int SLOT_CORNER[2][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}};

// The corner colour: the vertex light plus the frame's light spot, each channel saturating at 255.
void cornerLight(int row, int column, float rgb[3]);
// Slot of a floor tile texture id (0x4000: an animated texture, resolved by the frame counter).
int groundTextureSlot(int32_t textureId);
// Selects the slot unless it is the current texture already.
void useTexture(int slot);
// The four drawing slots the floor and liquid passes hand straight to the rasterizer: the battlefield's
// scratch block.
GrVertex* groundScratch();

// The clip lists that every ground pass fills with the cells crossing the view's edges.
constexpr int GROUND_CLIP_VERTICES = 2048;
constexpr int GROUND_CLIP_FACES = 1024;
enum class GroundClipKind { LakeBed, Floor, Liquid };
struct GroundClipBatch {
  GroundClipKind kind = GroundClipKind::Floor;
  int vertexCount = 0;
  int faceCount = 0;
  int flushes = 0;  // times the lists were drawn early because they were full (tests read it)
};
extern GroundClipBatch gGroundClip;
extern Vertex gGroundClipVertices[GROUND_CLIP_VERTICES];
extern Face gGroundClipFaces[GROUND_CLIP_FACES];

// Starts a pass's lists.
void beginGroundClip(GroundClipKind kind);
// Makes room for a cell: when the lists cannot take it, what they hold is drawn first.
void reserveGroundClip(int vertices, int faces);
// Appends a vertex (index returned) and a face.
int addGroundClipVertex(float x, float y, float z, float u, float v, const float rgb[3]);
void addGroundClipFace(int a, int b, int c, uint16_t texture, uint8_t flags);
// Draws what the lists hold through the clip batch and empties them (each build its own).
void drawGroundClip();
// One clip-and-draw call over a run of the batch's faces; when the clipper's pool runs out it draws
// nothing, so the run is drawn again in halves.
void clipGroundRun(Face* faces, int count);

// Visits the visible cells that hold liquid, whose corners are not all at ground level and that are not
// wholly outside a view plane: visit(row, column, crossesAnEdge).
template <typename Visit>
void forEachLiquidCell(Visit visit) {
  const VisibleGroundArea& vg = VisibleGround;
  for (int r = vg.firstRow; r < vg.lastRow; ++r) {
    if (r < 0 || r + 1 >= MAX_MAP_SIZE) continue;
    const int c1 = vg.rowLast[r] < MAX_MAP_SIZE - 1 ? vg.rowLast[r] : MAX_MAP_SIZE - 1;
    for (int c = vg.rowFirst[r] < 0 ? 0 : vg.rowFirst[r]; c < c1; ++c) {
      if (!LiquidTriangleMap[r][c]) continue;
      const int levels = GroundMap[r][c].level + GroundMap[r][c + 1].level + GroundMap[r + 1][c + 1].level +
                         GroundMap[r + 1][c].level;
      if (levels == 0) continue;
      const uint8_t k0 = GroundMap[r][c].surfaceClip, k1 = GroundMap[r][c + 1].surfaceClip,
                    k2 = GroundMap[r + 1][c + 1].surfaceClip, k3 = GroundMap[r + 1][c].surfaceClip;
      if (k0 & k1 & k2 & k3) continue;
      visit(r, c, (k0 | k1 | k2 | k3) != 0);
    }
  }
}
