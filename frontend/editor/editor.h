// The level editor: its state, commands and frame, the tile chooser, and the small text interface of
// its prompts (message area, text prompt, yes/no question, file chooser).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "battlefield/grid_types.h"

struct InputMessage;
struct LightSource;
class AnimatedObstacleDef;

struct EditorButton {
  int32_t y;
  const char* label;
  void (*callback)(int index);
};
constexpr int EDITOR_BUTTON_COUNT = 10;
constexpr int EDITOR_BUTTON_X = 480;
constexpr int EDITOR_BUTTON_HEIGHT = 32;
extern const EditorButton kEditorButtons[EDITOR_BUTTON_COUNT];

struct EditorCopyBuffer {
  int32_t width, height;
  uint8_t cells[MAX_MAP_SIZE][MAX_MAP_SIZE][2];  // [row][column]: ground tile, ground orientation
};

extern float gEditorCamera[3];
extern int32_t gEditorCellX, gEditorCellY;
// Whether a cell is selected (the selection may lie outside a map made smaller since).
bool editorCellSelected();
extern int32_t gHeldObstacle, gChosenObstacleDef, gSelectedBase, gSelectedPlacement;
extern int32_t gBaseGrabDX, gBaseGrabDY;
extern int32_t gEditorLightMode;
// The light being edited (an index into the level's lights, -1 none), the lights whose markers the last
// frame drew and the Tab key's index into them.
extern int32_t gSelectedLight;
// The selected light's slot, null when none is selected. New and Backspace release lights without
// dropping the selection, so the slot may lie past the light count: it is then edited, copied and shown
// as it stands but is no longer one of the level's lights.
LightSource* selectedEditorLight();
extern int32_t gVisibleLights[512];
extern int32_t gVisibleLightCount, gVisibleLightIndex;
extern uint8_t gEditorHelpVisible;
extern uint8_t gPaintDrag, gCopyDrag;
extern int32_t gDragStartX, gDragStartY;
extern int32_t gRelightCountdown;
extern int32_t gCurrentTile;
extern int32_t gTileBrush;
extern EditorCopyBuffer gEditorCopy;
// The tile chooser's remembered scroll row.
extern int32_t gTileChooserRow;
// The placed robots spin: every frame draws them at this counter's low byte, then advances it by 5.
extern int32_t gPlacedRobotAngle;

// Adjustables of the editor.
extern int32_t new_level_size, min_mainbase_energy, max_mainbase_energy;

// Runs the editor until the user leaves (F3 or Esc); GUI_MODE_QUIT when the program was asked to quit
// meanwhile, else 0.
int RunEditor();
// One window message of the editor's loop.
void editorMessage(const InputMessage& message);
// The commands of keys held down; once per editor frame.
void updateEditorHeldKeys();
// The right-button commands tested every frame while the button is down.
void updateEditorRightButton();
// One editor frame.
void drawEditorInfo();
// The level's obstacles, ground and shadows lit again from the level's lights.
void relightEditorLevel();
// Enter in light mode: a new light at the camera (a copy of the selected one, or a default light).
void addEditorLight();
// Backspace in light mode: the selected light goes, the last light takes its place and stays selected.
// A released light is no longer in the list, so nothing goes.
void removeEditorLight();
// The held keys of light mode on the selected light; true when one of them acted.
bool updateEditorLightKeys();
// A numpad digit's change to an animated definition's tuning; q is the obstacle's quarter turn (0..3).
void tuneAnimatedDef(AnimatedObstacleDef* def, int digit, int q);
// Where a held obstacle of the given footprint (in cells) and quarter turn is placed so that the cell
// under the mouse lies over the footprint's middle.
void heldObstacleCell(int cellX, int cellY, int xsize, int ysize, int rotation, int* x, int* y);
// The obstacle chooser of the Space key.
void chooseObstacleDef();
// The modal tile chooser: a clicked tile becomes gCurrentTile (the brush resets); returns whether one was.
bool runListChooser();
// Set when a quit request (the window's close) reached any editor loop, chooser or prompt: each ends at
// once, the editor ends and then the game.
extern bool gQuitWhileEditing;
// The hovered tile index of the chooser for a mouse position and scroll row, or -1.
int tileChooserIndexAt(int mouseX, int mouseY, int scrollRow, int tileCount);
// The top-left corner of the chooser's k-th visible square: within a row x runs from 30 by 57.6, the
// running position rounded at each step; the rows stand 57.6 apart from y 31, each row's y rounded once.
void tileChooserSquareAt(int k, int* x, int* y);
// The texture slot the chooser shows a tile in at this display frame: an animated tile's number is
// lowered by (frame / 8) modulo its frame count; then a number with bit 0x4000 takes the effect bitmap of
// that number (its slot less (frame / 2) modulo its frames), or, where the build says so, the slot the
// animated-texture table gives it.
int tileChooserSlot(int tile);
// The same for the corner preview of the selected tile, by the build's own rule for it.
int tilePreviewSlot(int tile);
// The selected tile's preview in the frame's corner (nothing without a selected tile).
void drawTilePreview();
// The preview in a scene of its own, on top of the frame's 2D pass.
void drawTilePreviewScene();
// One frame of the tile chooser: its squares from the row shown, the hovered one outlined. The hovered
// entry is the one under the pointer, worked out once the squares are drawn (nothing in a frame whose
// scene cannot begin); a caller may name it instead (-1: none).
constexpr int CHOOSER_HOVER_AT_POINTER = -2;
void drawListChooser(int hovered = CHOOSER_HOVER_AT_POINTER);

// Writes the edited level's files (.map .dct .bf .flp .lts .trg .ini .lgd .ir) under a game path as one
// set: all of them replaced, or none.
bool saveEditedLevel(const char* path);
// The start's clean-up of level saves a kill cut short: in the data directory, `maps` and every level
// directory under `maps`, a set whose new files were all written is finished, then temporary files of
// interrupted writes are removed.
void finishInterruptedLevelSaves();
// Takes the level as it stands for the one last saved or loaded: New and Load ask whether to discard
// changes only when the level differs from it (they ask always before the editor first took it).
void markEditedLevelUnchanged();
void onEditorNew(int);
void onEditorLoad(int);
void onEditorSave(int);
void onEditorQuit(int);
void onEditorInsert(int);
void onEditorRemove(int);
void onEditorRotate(int);
void onEditorUp(int);
void onEditorDown(int);

// The button under a left press at (x, y), or -1 (outside the column or between buttons).
int editorButtonAt(int x, int y);
// Recomputes the two liquid bits of a cell from its corner levels and diagonal.
void recomputeLiquidCell(int x, int y);
// The cell under a screen point on the ground, in the map or not; false when the ray misses the ground.
bool editorPickCell(int sx, int sy, int* cellX, int* cellY);
// Ends a rectangle drag at cell (endX, endY): paints or copies (see the right-button release).
void finishEditorDrag(int endX, int endY);
// Pastes the copy buffer at the selected cell.
void pasteEditorCopy();
// Writes the current tile and brush into a cell (the liquid fields for a liquid tile).
void paintEditorCell(int x, int y);
// Rebuilds the robots from the placement list (the editor's end).
void respawnPlacedRobots();
// Adds a placement record unless the list is full; its index, or -1.
int addEditorPlacement(int x, int y, int head, int legs, int booster, int player);
// The editor's state back to the process start (tests).
void resetEditorForTests();

// The text interface.
constexpr int EDITOR_MESSAGE_LINES = 5;
constexpr int EDITOR_MESSAGE_WIDTH = 80;  // 79 characters and a terminator
constexpr int EDITOR_PROMPT_MAX = 78;
constexpr int CHOOSER_MAX_ENTRIES = 256;
constexpr int CHOOSER_NAME_MAX = 79;
constexpr int EDITOR_PATH_MAX = 259;

extern int32_t gEditorActive;
void enterEditor();
void leaveEditor();
void editorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A finished text line for the editor's log (the interface's hook: the drag box's end).
void writeEditorLog(const char* text);
// Line i (0 the oldest) of the message area.
const char* editorMessageLine(int i);
void clearEditorMessages();
// The text prompt: true and the text in buffer on Enter (or the single accepted key), false and an empty
// buffer on Esc or a quit request.
bool editorMessageScreen(char* buffer, size_t size, bool singleKey, const char* allowed);
bool askYesNo(const char* question, ...) __attribute__((format(printf, 1, 2)));

struct ChooserEntry {
  std::string name;
  bool directory = false;
  long long size = 0;
  long long accessTime = 0;
};
// The chooser's order: directories before files, then the names byte by byte.
bool compareDirEntries(const ChooserEntry& a, const ChooserEntry& b);
// The chooser's list of a path such as "maps\*.map": directories (upper-cased) then matching files
// (lower-cased), sorted, at most 256; names longer than the 79-character field are left out.
std::vector<ChooserEntry> readChooserList(const char* currentPath);
// The file chooser: true and "directory\name" in result on Enter on a file; false and an empty result
// on Esc, an empty list, or a result longer than the buffer.
bool browseDirectory(char* result, size_t size, const char* pattern);
// The chooser's remembered name (the entry chosen last).
const char* chooserRememberedName();
void resetEditorTextForTests();

// Per build (defined in each renderer library): true where the editor's help box is filled opaque black
// in the locked frame (the Glide-style build writes its 2D with the board's pixel pipeline off); the
// others blend a half-white box into the frame.
bool editorHelpBoxOpaque();
// Per build: true where a tile chooser pass without a scene (the program in the background) still
// presents, so the chooser's loop runs at the present's slow background pace instead of spinning.
bool tileChooserPresentsWithoutScene();
// Per build: true where the chooser resolves a tile number with bit 0x4000 through the animated-texture
// table (the slot the ground shows for it, stepping every second frame); false where it names an effect
// bitmap of that number, as the software build's chooser takes it.
bool tileChooserAnimatesByTextureTable();
// Per build: the same for the corner preview of the selected tile.
bool tilePreviewAnimatesByTextureTable();
// Per build: true where the corner preview of the selected tile is drawn only in a frame whose lock
// succeeded (the software and Direct3D-style builds); false where it is drawn after the 2D pass in every
// frame that draws (the Glide-style build).
bool tilePreviewNeedsTheLock();
// Per build: the scene of the corner preview, opened after the frame's 2D pass and closed after it with
// no state of its own (the preview draws in the state the frame's 3D part left; 0: no scene this frame).
int beginTilePreviewScene();
void endTilePreviewScene();
// Per build: what a coordinate of the tile-orientation table is multiplied by to be the build's texture
// coordinate, as its floor takes it: 1 in the software build (texels), 256 / 64 on the hardware builds'
// boards, whatever the size of the tile's texture.
float tileCornerScale();
// Per build: the corners of a tile orientation (the tile-orientation table's entry, orientation & 15) in
// texels of the 64-texel tile, as the build's floor takes them: the software and Glide-style builds' table
// as it stands; the Direct3D-style build's own normalised sets (a mirrored set keeps its negative
// coordinates) in texels.
const float (*tileOrientationCorners(int orientation))[2];
// Per build: whether the tile chooser's squares take each tile's whole picture at fixed corners, 255 of
// the board's 256 on both axes whatever the shape of the tile's texture (the Glide-style build; the
// Direct3D-style build maps the whole texture on its own quad), rather than across the slot's own texel
// range (the software build).
bool tileChooserCornersFixed();
// Per build: whether an editor frame without a scene (the program in the background) still advances
// the frame counter as it presents (the Direct3D-style build; the software build always has a scene);
// the Glide-style build's only presents.
bool editorFrameWithoutSceneCounts();
// The editor's drawing passes that a build may give board state of its own (the Glide-style build sets
// its board around them and draws the pass's own triangles in that state; the other
// Direct3D-style build sets its device states for the cell markers and the selected light's marker; the
// software build draws them all through the engine's state word and does nothing here). Each begin has its
// end.
enum class EditorPass {
  SceneDepth,    // the editor frame's depth test, before its view is set up (no end)
  Scene,         // the level's passes, up to the 2D drawing
  ObstacleDepth, // inside Scene, before the light list: the obstacles' depth test (no end)
  Obstacles,     // inside Scene: the obstacles, whole, over the ground and the liquids
  RangeMarker,   // lights mode: the selected light's translucent marker
  CellMarkers,   // T held: the markers of the cells with triggers, over everything
  ChooserTiles,  // the tile chooser's squares
  ChooserEntry,  // one square of the chooser (inside ChooserTiles)
  Preview,       // the current tile in the corner, after the 2D drawing
  ObstacleChooser,  // the obstacle chooser's models, each depth tested in its own cell
  Start,            // the editor's set-up before its loop: the device's starting states (no end)
  HelpBox,          // the help panel's black box, filled into the locked frame
};
void beginEditorPass(EditorPass pass);
void endEditorPass(EditorPass pass);
// Per build: draws a tile's square as the build's own quad and answers true, or answers false and leaves
// it to the shared triangles. The corners (x, y) with their texture coordinates in the engine's units,
// the slot, whether the tile's texture number names an animated texture, and whether the square is the
// chooser's (the Direct3D-style build maps the whole texture on it) rather than the corner preview.
bool drawOwnTileQuad(const float x[4], const float y[4], const float uv[4][2], int slot, bool animated,
                     bool chooser);
