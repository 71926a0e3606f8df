// Mouse picking, selection by click and by box, the orders sent as action messages, the groups, and
// the camera's keys, limits, flights and stored views, on a flat 64x64 map under a fixed camera.
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "tests/support/box_obstacle.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_object.h"
#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "platform/input.h"
#include "platform/sound_device.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "ui/camera_control.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/selection.h"
#include "ui/small_map.h"
#include "ui/view.h"
#include "tests/support/test_support.h"
#include "tools/formats/wav_writer.h"

#include <gtest/gtest.h>

#include "frontend/editor/editor.h"
#include <cmath>
#include <cstring>
#include <vector>

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace selection_test {

namespace {
// Keeps what the interface sends instead of handing it to a turn.
class RecordingTransport : public Transport {
 public:
  bool Send(const uint8_t* bytes, int length) override {
    sent.emplace_back(bytes, bytes + length);
    return true;
  }
  bool Receive(ActionView*) override { return false; }
  std::vector<std::vector<uint8_t>> sent;
};

int16_t word(const std::vector<uint8_t>& m, int at) { return static_cast<int16_t>(m[at] | (m[at + 1] << 8)); }

InputMessage mouse(uint32_t message, int x, int y) {
  InputMessage m{};
  m.message = message;
  m.x = x;
  m.y = y;
  return m;
}

class Picking : public ::testing::Test {
 protected:
  void SetUp() override {
    initLookupTables();
    resetInputStateForTests();
    gInputMode = 1;  // the mouse position comes from the messages
    clearBattlefieldCells();
    std::memset(GroundMap, 0, sizeof GroundMap);
    setMapSize(64, 64);
    std::memset(gMainBases, 0, sizeof gMainBases);
    savedTransport = gTransport;
    gTransport = &transport;
    human_player_nr = 0;
    resetSelectionState();
    resetCameraControl();
    gViewX = 0;
    gViewY = 0;
    gViewWidth = 640;
    gViewHeight = 480;
    view = ViewParams{128, -35, 3000.0f, 3000.0f, -1500.0f};
    setupCamera();
    click_tollerancy = 4;
    map_click_moves = 1;
    weird_mouse_behavior = 0;
    // No small map drawn yet: a map another test drew would take the clicks that fall on it.
    gMapWorldWidth = gMapWorldHeight = 0.0f;
    savedClickMark = gClickMark;
    gHaveSelection = 1;  // a frame was drawn with our selection: the cursor's flag is up
  }
  void TearDown() override {
    gClickMark = savedClickMark;
    gHaveSelection = 0;
    for (Robot* r = gRobots; r;) {
      Robot* next = r->next;
      r->legs = nullptr;
      delete r;
      r = next;
    }
    gRobots = nullptr;
    for (RobotLegs* l : legs) delete l;
    gTransport = savedTransport;
    gInputMode = 0;
    resetInputStateForTests();
    resetSelectionState();
    resetCameraControl();
  }
  // A robot of a player standing on the ground at world (x, y), its legs on that cell.
  Robot* robotAt(int owner, float x, float y) {
    static LegsDefinition definition(LEGS_INDEX_BASE);
    Robot* r = new Robot(owner);
    r->Link();
    r->pos[0] = x;
    r->pos[1] = y;
    r->pos[2] = 0.0f;
    r->pivot_top = -100.0f;
    RobotLegs* l = new RobotLegs(&definition, "Legs_2LegsA");
    l->robot = r;
    l->cell.x = static_cast<int16_t>(x / 200);
    l->cell.y = static_cast<int16_t>(y / 200);
    r->legs = l;
    legs.push_back(l);
    drawnWhereItsHeadSits(r);
    return r;
  }
  // As the frame's drawing leaves a robot it placed in the view: visible, its rectangle the square
  // around where its head sits.
  static void drawnWhereItsHeadSits(Robot* r) {
    int rect[4];
    ASSERT_TRUE(robotScreenRect(r, rect));
    r->draw.visible = 1;
    for (int i = 0; i < 4; ++i) r->draw.rect[i] = rect[i];
  }
  // An own robot drawn in (20, 30)-(60, 90) and an enemy in (200, 100)-(240, 160).
  static void drawnInFixedRects(Robot* own, Robot* enemy) {
    const int32_t ownRect[4] = {20, 30, 60, 90}, enemyRect[4] = {200, 100, 240, 160};
    std::memcpy(own->draw.rect, ownRect, sizeof ownRect);
    std::memcpy(enemy->draw.rect, enemyRect, sizeof enemyRect);
  }
  // The screen point of a world point on the ground.
  static void screenOf(float x, float y, float z, int* sx, int* sy) {
    Vertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    projectVertex(v);
    *sx = static_cast<int>(std::lround(v.sx));
    *sy = static_cast<int>(std::lround(v.sy));
  }
  void send(InputMessage m) {
    trackInputState(&m);
    dispatchGameInput(m);
  }
  void clickAt(int x, int y) {
    send(mouse(MSG_MOUSEMOVE, x, y));
    send(mouse(MSG_LBUTTONDOWN, x, y));
    send(mouse(MSG_LBUTTONUP, x, y));
  }
  void hold(uint32_t key, bool down) {
    InputMessage m{};
    m.message = down ? MSG_KEYDOWN : MSG_KEYUP;
    m.param = key;
    trackInputState(&m);
  }
  RecordingTransport transport;
  Transport* savedTransport = nullptr;
  ClickMark savedClickMark{};
  std::vector<RobotLegs*> legs;
};

TEST_F(Picking, TheMouseRayMeetsTheGroundWhereTheGroundPointIsDrawn) {
  const float points[][2] = {{3000, 3000}, {2600, 3400}, {3500, 2500}, {2100, 2900}};
  for (const auto& p : points) {
    int sx = 0, sy = 0;
    screenOf(p[0], p[1], 0.0f, &sx, &sy);
    float wx = 0, wy = 0;
    ASSERT_TRUE(pickGroundPlane(sx, sy, &wx, &wy)) << p[0] << "," << p[1];
    // One pixel is a few world units at this distance.
    EXPECT_NEAR(wx, p[0], 12.0f);
    EXPECT_NEAR(wy, p[1], 12.0f);
    int cx = 0, cy = 0;
    pickGroundCell(&cx, &cy, wx, wy);
    EXPECT_EQ(cx, static_cast<int>(wx) / 200);
    EXPECT_EQ(cy, static_cast<int>(wy) / 200);
  }
}

TEST_F(Picking, ALoweredCellIsFoundWhereTheRayReallyMeetsIt) {
  // Cells around (16, 15) lowered by four levels (300 units): the ray through the ground-level point
  // in front of them meets them farther along.
  for (int y = 10; y <= 20; ++y)
    for (int x = 10; x <= 20; ++x) GroundMap[y][x].level = 4;
  int sx = 0, sy = 0;
  screenOf(3100.0f, 3100.0f, 300.0f, &sx, &sy);
  float wx = 0, wy = 0;
  ASSERT_TRUE(pickGroundPlane(sx, sy, &wx, &wy));
  int cx = 0, cy = 0;
  pickGroundCell(&cx, &cy, wx, wy);
  EXPECT_EQ(cx, 15);
  EXPECT_EQ(cy, 15);
  // With K held the cell under the ground-level point is taken as it is.
  hold(KEY_A + ('K' - 'A'), true);
  pickGroundCell(&cx, &cy, wx, wy);
  EXPECT_EQ(cx, static_cast<int>(std::nearbyint(wx)) / 200);
  hold(KEY_A + ('K' - 'A'), false);
}

// A ray near the horizon meets the plane far out: the cell is held to two map widths on either side of
// the map instead of overflowing the conversion to an int.
TEST_F(Picking, AGroundPointFarOutGivesACellNearTheMap) {
  struct Case {
    float wx, wy;
    int cx, cy;
  } cases[] = {{3.3e9f, 3000.0f, 383, 15}, {-3.3e9f, 3000.0f, -256, 15}, {3000.0f, 1e30f, 15, 383},
               {-1e12f, -1e12f, -256, -256}};
  hold(KEY_A + ('K' - 'A'), true);  // the cell as the point gives it, without the search over the faces
  for (const Case& c : cases) {
    int cx = 0, cy = 0;
    pickGroundCell(&cx, &cy, c.wx, c.wy);
    EXPECT_EQ(cx, c.cx) << c.wx << "," << c.wy;
    EXPECT_EQ(cy, c.cy) << c.wx << "," << c.wy;
  }
  hold(KEY_A + ('K' - 'A'), false);
}

TEST_F(Picking, IsLeftOfEdgeTable) {
  struct Case {
    float px, py;
    bool left;
  } cases[] = {{0.5f, 1.0f, true}, {0.5f, -1.0f, false}, {0.5f, 0.0f, false}, {-3.0f, 0.1f, true}};
  for (const Case& c : cases) EXPECT_EQ(isLeftOfEdge(c.px, c.py, 0, 0, 1, 0), c.left) << c.px << "," << c.py;
}

TEST_F(Picking, PickMeshFindsTheNearestFaceUnderThePoint) {
  // Two horizontal squares over the same ground point, 100 units apart: the higher one is nearer.
  auto square = [](MeshObject& m, float z) {
    m.Allocate(4, 2);
    const float xy[4][2] = {{2800, 2800}, {3200, 2800}, {3200, 3200}, {2800, 3200}};
    for (int i = 0; i < 4; ++i) {
      m.vertices[i].x = xy[i][0];
      m.vertices[i].y = xy[i][1];
      m.vertices[i].z = z;
    }
    m.faces[0] = Face{0, 1, 2, 0, 0, -1, 0, 0, 0, 0};
    m.faces[1] = Face{0, 2, 3, 0, 0, -1, 0, 0, 0, 0};
  };
  MeshObject low, high;
  square(low, 0.0f);
  square(high, -100.0f);
  low.next = &high;
  int sx = 0, sy = 0;
  screenOf(3000.0f, 3000.0f, -100.0f, &sx, &sy);
  float wx = 0, wy = 0, wz = 0;
  MeshObject* hit = nullptr;
  ASSERT_TRUE(pickMesh(&low, sx, sy, &wx, &wy, &wz, &hit));
  EXPECT_EQ(hit, &high);
  EXPECT_NEAR(wz, -100.0f, 0.5f);
  EXPECT_NEAR(wx, 3000.0f, 12.0f);
  // Beside both squares nothing is hit.
  screenOf(1000.0f, 1000.0f, 0.0f, &sx, &sy);
  EXPECT_FALSE(pickMesh(&low, sx, sy, &wx, &wy, &wz, &hit));
  low.next = nullptr;
}

TEST_F(Picking, ClicksSelectOwnRobotsAttackForeignOnesAndMoveOnTheGround) {
  Robot* own = robotAt(0, 3000, 3000);
  Robot* enemy = robotAt(1, 2400, 3400);
  int sx = 0, sy = 0;
  // A foreign robot clicked without a selection is only marked.
  screenOf(2400, 3400, -50, &sx, &sy);
  clickAt(sx, sy);
  EXPECT_TRUE(enemy->selected);
  EXPECT_TRUE(transport.sent.empty());
  // An own robot: selected alone.
  screenOf(3000, 3000, -50, &sx, &sy);
  clickAt(sx, sy);
  EXPECT_TRUE(own->selected);
  EXPECT_FALSE(enemy->selected);
  // The enemy with a selection: ACTION_ATTACK with its owner and number and our mask.
  screenOf(2400, 3400, -50, &sx, &sy);
  clickAt(sx, sy);
  ASSERT_EQ(transport.sent.size(), 1u);
  const std::vector<uint8_t>& attack = transport.sent[0];
  ASSERT_EQ(attack.size(), static_cast<size_t>(ACTION_MOVE_SIZE));
  EXPECT_EQ(attack[0], ACTION_ATTACK);
  EXPECT_EQ(word(attack, 2), 1);
  EXPECT_EQ(word(attack, 4), enemy->number);
  EXPECT_EQ(attack[6 + own->number / 8], 1 << (own->number % 8));
  EXPECT_TRUE(own->selected && enemy->selected);
  // The ground: ACTION_MOVE to the cell under the point.
  screenOf(3500, 2700, 0, &sx, &sy);
  clickAt(sx, sy);
  ASSERT_EQ(transport.sent.size(), 2u);
  const std::vector<uint8_t>& move = transport.sent[1];
  EXPECT_EQ(move[0], ACTION_MOVE);
  EXPECT_EQ(word(move, 2), 17);
  EXPECT_EQ(word(move, 4), 13);
  EXPECT_EQ(move[6 + own->number / 8], 1 << (own->number % 8));
  // The right button clears every selection.
  send(mouse(MSG_RBUTTONDOWN, sx, sy));
  EXPECT_FALSE(own->selected || enemy->selected);
  send(mouse(MSG_RBUTTONUP, sx, sy));
  // A move with nothing selected still goes out, with an empty mask; none on the border cells.
  clickAt(sx, sy);
  ASSERT_EQ(transport.sent.size(), 3u);
  for (int i = 6; i < ACTION_MOVE_SIZE; ++i) EXPECT_EQ(transport.sent[2][i], 0);
}

// The click mark and the order sound follow the cursor's flag of the last frame, which Z held keeps
// down; the order goes out either way.
TEST_F(Picking, AGroundClickMarksOnlyWhenTheCursorShowsASelection) {
  Robot* own = robotAt(0, 3000, 3000);
  own->selected = 1;
  int sx = 0, sy = 0;
  screenOf(3500, 2700, 0, &sx, &sy);
  for (int flag = 0; flag <= 1; ++flag) {
    SCOPED_TRACE(flag);
    gHaveSelection = static_cast<uint8_t>(flag);
    gClickMark.x = gClickMark.y = -1;
    const size_t before = transport.sent.size();
    clickAt(sx, sy);
    ASSERT_EQ(transport.sent.size(), before + 1);
    EXPECT_EQ(transport.sent.back()[0], ACTION_MOVE);
    EXPECT_EQ(transport.sent.back()[6 + own->number / 8], 1 << (own->number % 8));
    EXPECT_EQ(gClickMark.x, flag ? 17 : -1);
    EXPECT_EQ(gClickMark.y, flag ? 13 : -1);
  }
}

// The answer a ground click plays: "set enemy" for a move beside another player's standing main base,
// "go there" for any other move and for every shot at the ground (Shift+G+A), base or no base.
TEST_F(Picking, AGroundClickAnswersSetEnemyOnlyForAMoveBesideAForeignBase) {
  ScopedTempDir dir;
  platSetSoundDeviceOpener([](SoundBackend) { return platOpenSoundDeviceDirect(SoundBackend::Loopback); });
  resetSoundForTests();
  ASSERT_EQ(InitSound(0, 44100, 8), 0);
  ASSERT_EQ(InitSampleManager(8, 255), 0);
  for (int id : {SND_SET_ENMY, SND_GO_THERE}) {
    const std::vector<uint8_t> wav = makeWavMono(std::vector<float>(4410, 0.25f), 22050, 16);
    const std::string name = "s" + std::to_string(id) + ".wav";
    dir.write(name, std::string(wav.begin(), wav.end()));
    ASSERT_EQ(loadSample(id, name.c_str(), 1, true, false), SAMPLE_OK);
  }
  SoundDevice* device = soundDevice();
  ASSERT_NE(device, nullptr);
  const uint32_t enemyVoice = sound_state::sampleVoices[SND_SET_ENMY];
  const uint32_t thereVoice = sound_state::sampleVoices[SND_GO_THERE];

  Robot* own = robotAt(0, 3000, 3000);
  own->selected = 1;
  int sx = 0, sy = 0;
  screenOf(3500, 2700, 0, &sx, &sy);  // cell 17, 13
  const struct {
    bool shoot, base;
    uint8_t action;
    int sample;
  } cases[] = {{false, false, ACTION_MOVE, SND_GO_THERE},
               {false, true, ACTION_MOVE, SND_SET_ENMY},
               {true, true, ACTION_SHOOT_GROUND, SND_GO_THERE},
               {true, false, ACTION_SHOOT_GROUND, SND_GO_THERE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shoot " << c.shoot << " base " << c.base);
    std::memset(gMainBases, 0, sizeof gMainBases);
    if (c.base) {
      gMainBases[1].state = 1;
      gMainBases[1].cellX = 18;
      gMainBases[1].cellY = 12;
    }
    for (uint32_t k : {uint32_t{KEY_SHIFT}, uint32_t{KEY_A + ('G' - 'A')}, uint32_t{KEY_A}}) hold(k, c.shoot);
    device->stop(enemyVoice);
    device->stop(thereVoice);
    transport.sent.clear();
    clickAt(sx, sy);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0][0], c.action);
    EXPECT_EQ(device->isPlaying(enemyVoice), c.sample == SND_SET_ENMY);
    EXPECT_EQ(device->isPlaying(thereVoice), c.sample == SND_GO_THERE);
  }
  for (uint32_t k : {uint32_t{KEY_SHIFT}, uint32_t{KEY_A + ('G' - 'A')}, uint32_t{KEY_A}}) hold(k, false);
  std::memset(gMainBases, 0, sizeof gMainBases);
  resetSoundForTests();
  platSetSoundDeviceOpener(nullptr);
}

// A left press while the right button is held is a right press: it clears the selection and orders nothing.
TEST_F(Picking, ALeftPressWithTheRightButtonHeldClearsTheSelection) {
  Robot* own = robotAt(0, 3000, 3000);
  own->selected = 1;
  int sx = 0, sy = 0;
  screenOf(3500, 2700, 0, &sx, &sy);
  send(mouse(MSG_MOUSEMOVE, sx, sy));
  InputMessage right = mouse(MSG_RBUTTONDOWN, sx, sy);
  trackInputState(&right);  // held, its own message already handled
  own->selected = 1;
  send(mouse(MSG_LBUTTONDOWN, sx, sy));
  send(mouse(MSG_LBUTTONUP, sx, sy));
  EXPECT_FALSE(own->selected);
  EXPECT_TRUE(transport.sent.empty());
  InputMessage up = mouse(MSG_RBUTTONUP, sx, sy);
  trackInputState(&up);
}

TEST_F(Picking, ABoxSelectsOwnRobotsUnderItAndCtrlAddsToTheSelection) {
  Robot* a = robotAt(0, 2800, 3000);
  Robot* b = robotAt(0, 3200, 3000);
  Robot* far = robotAt(0, 3800, 3700);
  Robot* enemy = robotAt(1, 3000, 3000);
  int ax, ay, bx, by;
  screenOf(2800, 3000, -50, &ax, &ay);
  screenOf(3200, 3000, -50, &bx, &by);
  const int x0 = std::min(ax, bx) - 20, x1 = std::max(ax, bx) + 20, y0 = std::min(ay, by) - 20,
            y1 = std::max(ay, by) + 20;
  send(mouse(MSG_MOUSEMOVE, x0, y0));
  send(mouse(MSG_LBUTTONDOWN, x0, y0));
  send(mouse(MSG_MOUSEMOVE, x1, y1));
  EXPECT_EQ(gDragMode, 1);
  updateDragSelection();
  EXPECT_TRUE(a->selected && b->selected);
  EXPECT_FALSE(far->selected || enemy->selected);
  send(mouse(MSG_LBUTTONUP, x1, y1));
  EXPECT_EQ(gDragMode, 0);
  EXPECT_TRUE(transport.sent.empty()) << "a box gives no order";
  // Ctrl: a box around the far robot adds it; shrunk back, the others keep what they had at the press.
  a->selected = 1;
  b->selected = 0;
  // The press is just above and left of the far robot's rectangle.
  int fr[4];
  ASSERT_TRUE(robotScreenRect(far, fr));
  const int fx = fr[0] - 6, fy = fr[1] - 6;
  enemy->selected = 1;
  enemy->selectedAtPress = 0;
  hold(KEY_CONTROL, true);
  send(mouse(MSG_MOUSEMOVE, fx, fy));
  send(mouse(MSG_LBUTTONDOWN, fx, fy));
  // The press keeps each own robot's selection in the robot; other players' robots are left alone.
  EXPECT_EQ(a->selectedAtPress, 1);
  EXPECT_EQ(b->selectedAtPress, 0);
  EXPECT_EQ(enemy->selectedAtPress, 0);
  enemy->selected = 0;
  send(mouse(MSG_MOUSEMOVE, fr[2], fr[3]));
  EXPECT_EQ(gDragMode, 2);
  updateDragSelection();
  EXPECT_TRUE(far->selected && a->selected);
  EXPECT_FALSE(b->selected);
  send(mouse(MSG_MOUSEMOVE, fx + 4, fy + 4));
  updateDragSelection();
  EXPECT_FALSE(far->selected);
  EXPECT_TRUE(a->selected);
  send(mouse(MSG_LBUTTONUP, fx + 4, fy + 4));
  hold(KEY_CONTROL, false);
}

// The end of a drag box goes to the editor's log; a plain click does not.
TEST_F(Picking, TheEndOfADragBoxIsWrittenToTheEditorsLog) {
  clearEditorMessages();
  gSelectionEditorLog = writeEditorLog;
  robotAt(0, 2800, 3000);
  int x, y;
  screenOf(2800, 3000, -50, &x, &y);
  const auto lastLine = [] { return std::string(editorMessageLine(EDITOR_MESSAGE_LINES - 1)); };
  send(mouse(MSG_MOUSEMOVE, x - 60, y - 60));
  send(mouse(MSG_LBUTTONDOWN, x - 60, y - 60));
  send(mouse(MSG_MOUSEMOVE, x + 40, y + 40));
  ASSERT_NE(gDragMode, 0);
  send(mouse(MSG_LBUTTONUP, x + 40, y + 40));
  EXPECT_NE(lastLine().find("finished dragging"), std::string::npos) << lastLine();
  clearEditorMessages();
  send(mouse(MSG_MOUSEMOVE, x, y));
  send(mouse(MSG_LBUTTONDOWN, x, y));
  send(mouse(MSG_LBUTTONUP, x, y));
  EXPECT_EQ(lastLine().find("finished dragging"), std::string::npos) << "a click is no drag";
  gSelectionEditorLog = nullptr;
}

// A click, the drag box and the press of weird_mouse_behavior take a robot only where the last frame
// drew it, and only strictly inside its rectangle: a robot the drawing left out (culled beside the view)
// is no target, as the cursor shows no enemy there.
TEST_F(Picking, OnlyADrawnRobotIsPickedAndOnlyInsideItsRectangle) {
  Robot* own = robotAt(0, 3000, 3000);
  Robot* enemy = robotAt(1, 2400, 3400);
  drawnInFixedRects(own, enemy);
  const struct {
    const char* what;
    int x, y;
    bool visible, picked;
  } clicks[] = {{"inside", 40, 60, true, true},        {"left edge", 20, 60, true, false},
                {"right edge", 60, 60, true, false},   {"top edge", 40, 30, true, false},
                {"bottom edge", 40, 90, true, false},  {"one inside the corner", 21, 31, true, true},
                {"not drawn", 40, 60, false, false}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.what);
    own->draw.visible = c.visible ? 1 : 0;
    own->selected = 0;
    clickAt(c.x, c.y);
    EXPECT_EQ(own->selected != 0, c.picked);
  }
  // An enemy the drawing did not place takes no attack, even with a selection and the pointer on it.
  own->draw.visible = 1;
  own->selected = 1;
  enemy->draw.visible = 0;
  transport.sent.clear();
  clickAt(220, 130);
  for (const std::vector<uint8_t>& m : transport.sent) EXPECT_NE(m[0], ACTION_ATTACK);
  EXPECT_FALSE(enemy->selected);
  // The drag box meets a rectangle only across its edge, not along it.
  own->selected = 0;
  for (const bool touching : {true, false}) {
    SCOPED_TRACE(touching ? "box ends on the edge" : "box crosses the edge");
    const int end = touching ? 20 : 21;
    send(mouse(MSG_MOUSEMOVE, 0, 0));
    send(mouse(MSG_LBUTTONDOWN, 0, 0));
    send(mouse(MSG_MOUSEMOVE, end, 50));
    ASSERT_EQ(gDragMode, 1);
    updateDragSelection();
    EXPECT_EQ(own->selected != 0, !touching);
    send(mouse(MSG_LBUTTONUP, end, 50));
  }
  // weird_mouse_behavior: a press on a drawn robot is its click at once; on one not drawn, nothing.
  weird_mouse_behavior = 1;
  for (const bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "drawn" : "not drawn");
    own->draw.visible = drawn ? 1 : 0;
    own->selected = 0;
    send(mouse(MSG_MOUSEMOVE, 40, 60));
    send(mouse(MSG_LBUTTONDOWN, 40, 60));
    EXPECT_EQ(own->selected != 0, drawn);
    EXPECT_EQ(gClickPending, !drawn) << "the click ends the press";
    send(mouse(MSG_LBUTTONUP, 40, 60));
  }
  weird_mouse_behavior = 0;
}

// A robot marked dead is still drawn until the deletion pass, and a click on it acts on it: an own one is
// selected, a foreign one with a selection is attacked, never the ground behind it.
TEST_F(Picking, ADyingRobotStillDrawnTakesTheClick) {
  Robot* own = robotAt(0, 3000, 3000);
  Robot* enemy = robotAt(1, 2400, 3400);
  drawnInFixedRects(own, enemy);
  own->deleted = 1;
  clickAt(40, 60);
  EXPECT_TRUE(own->selected);
  own->deleted = 0;
  enemy->deleted = 1;
  transport.sent.clear();
  clickAt(220, 130);
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0][0], ACTION_ATTACK);
  EXPECT_EQ(word(transport.sent[0], 4), enemy->number);
  EXPECT_TRUE(enemy->selected);
}

// A shot at the ground goes out only for cells strictly between 1 and the map size less 1 on both axes
// (the two low border rows and columns, and the last one, send nothing).
TEST_F(Picking, ShootingTheGroundLeavesOutTheBorderRowsAndColumns) {
  struct Case {
    int x, y;
    bool sent;
  } const cases[] = {{1, 30, false}, {2, 30, true},  {62, 30, true}, {63, 30, false}, {30, 1, false},
                     {30, 2, true},  {30, 62, true}, {30, 63, false}};
  for (const Case& c : cases) {
    transport.sent.clear();
    orderShootGround(c.x, c.y);
    EXPECT_EQ(transport.sent.size(), c.sent ? 1u : 0u) << c.x << "," << c.y;
    if (c.sent) {
      EXPECT_EQ(transport.sent[0][0], ACTION_SHOOT_GROUND);
    }
  }
}

// A pressed button becomes a drag only when the mouse moves strictly more than the tolerance away on
// either axis.
TEST_F(Picking, AClickTurnsIntoADragPastTheTolerance) {
  struct Case {
    int dx, dy;
    bool drag;
  } const cases[] = {{4, 0, false}, {5, 0, true}, {0, -4, false}, {0, -5, true}, {-4, 4, false}, {-5, 0, true}};
  for (const Case& c : cases) {
    send(mouse(MSG_MOUSEMOVE, 300, 200));
    send(mouse(MSG_LBUTTONDOWN, 300, 200));
    send(mouse(MSG_MOUSEMOVE, 300 + c.dx, 200 + c.dy));
    EXPECT_EQ(gDragMode != 0, c.drag) << c.dx << "," << c.dy;
    send(mouse(MSG_LBUTTONUP, 300 + c.dx, 200 + c.dy));
  }
}

// Ctrl+click on an own robot toggles it and takes away only the marks on other players' robots.
TEST_F(Picking, CtrlClickOnAnOwnRobotClearsOnlyForeignMarks) {
  Robot* own = robotAt(0, 3000, 3000);
  Robot* other = robotAt(0, 3600, 2400);
  Robot* enemy = robotAt(1, 2400, 3400);
  other->selected = 1;
  enemy->selected = 1;
  int sx = 0, sy = 0;
  screenOf(3000, 3000, -50, &sx, &sy);
  hold(KEY_CONTROL, true);
  clickAt(sx, sy);
  hold(KEY_CONTROL, false);
  EXPECT_TRUE(own->selected);
  EXPECT_TRUE(other->selected);
  EXPECT_FALSE(enemy->selected);
}

TEST_F(Picking, GroupsStoreRecallAndLoseDeletedMembers) {
  Robot* a = robotAt(0, 2000, 2000);
  Robot* b = robotAt(0, 2800, 2400);
  Robot* c = robotAt(0, 3600, 3600);
  a->selected = b->selected = 1;
  hold(KEY_SHIFT, true);
  InputMessage two{};
  two.message = MSG_KEYDOWN;
  two.param = KEY_0 + 2;
  dispatchGameInput(two);
  hold(KEY_SHIFT, false);
  EXPECT_EQ(groupSize(1), 2);
  a->selected = b->selected = 0;
  c->selected = 1;
  dispatchGameInput(two);
  EXPECT_TRUE(a->selected && b->selected);
  EXPECT_FALSE(c->selected);
  // The camera flies to the members' mean cell: (10 + 14) / 2 = 12, (10 + 12) / 2 = 11.
  ASSERT_TRUE(gCameraFlight.active);
  EXPECT_EQ(gCameraFlight.target.x, 12 * 200 + 100);
  EXPECT_EQ(gCameraFlight.target.y, 11 * 200 + 100);
  b->deleted = 1;
  purgeGroups();
  EXPECT_EQ(groupSize(1), 1);
  // An empty selection empties the group.
  a->selected = b->selected = 0;
  storeGroup(1);
  EXPECT_EQ(groupSize(1), 0);
}

// The recall's flight goes to the mean of the members' legs cells: a member without legs adds no cell
// and does not count in the divisor either.
TEST_F(Picking, ARecalledGroupsMeanLeavesOutAMemberWithoutLegs) {
  Robot* a = robotAt(0, 2000, 2000);
  Robot* b = robotAt(0, 2800, 2400);
  Robot* legless = robotAt(0, 3600, 3600);
  a->selected = b->selected = legless->selected = 1;
  storeGroup(2);
  ASSERT_EQ(groupSize(2), 3);
  legless->legs = nullptr;
  a->selected = b->selected = legless->selected = 0;
  recallGroup(2);
  EXPECT_TRUE(a->selected && b->selected && legless->selected);
  // (10 + 14) / 2 = 12 and (10 + 12) / 2 = 11; counting the legless member would give 8 and 7.
  ASSERT_TRUE(gCameraFlight.active);
  EXPECT_EQ(gCameraFlight.target.x, 12 * 200 + 100);
  EXPECT_EQ(gCameraFlight.target.y, 11 * 200 + 100);
  // A group of legless members only selects them; the camera stays.
  resetCameraControl();
  a->selected = b->selected = 0;
  legless->selected = 1;
  storeGroup(2);
  ASSERT_EQ(groupSize(2), 1);
  recallGroup(2);
  EXPECT_TRUE(legless->selected);
  EXPECT_FALSE(gCameraFlight.active);
}

// A press takes its own point; the drag point is left to the next move (or frame).
TEST_F(Picking, APressSetsThePressPointOnly) {
  send(mouse(MSG_MOUSEMOVE, 100, 120));
  gDragPos[0] = 7;
  gDragPos[1] = 9;
  send(mouse(MSG_LBUTTONDOWN, 100, 120));
  EXPECT_EQ(gPressPos[0], 100);
  EXPECT_EQ(gPressPos[1], 120);
  EXPECT_EQ(gDragPos[0], 7);
  EXPECT_EQ(gDragPos[1], 9);
  send(mouse(MSG_MOUSEMOVE, 102, 121));
  EXPECT_EQ(gDragPos[0], 102);
  EXPECT_EQ(gDragPos[1], 121);
  send(mouse(MSG_LBUTTONUP, 102, 121));
}

class Camera : public Picking {
 protected:
  void SetUp() override {
    Picking::SetUp();
    scroll_range = 8;
    board_frame = 400;
    min_zoom = 1750;
    max_zoom = 700;
    camera_move_speed = 0.05f;
    min_scroll_speed = 1;
    rotate_speed_factor = 0.1f;
    view_speed = 1;
    view_accuracy = 10;
    scroll_speed = zoom_speed = rotate_speed = 20;
    free_camera = doom_view = 0;
    gInGame = 0;
    gGameResult = 0;
    // The mouse in the middle: no edge scrolling.
    send(mouse(MSG_MOUSEMOVE, 320, 240));
  }
  void fly() {
    for (int i = 0; i < 100 && gCameraFlight.active; ++i) updateCameraFlight();
  }
};

TEST_F(Camera, AngleDistanceAndTheSnapTakeTheNearestQuarter) {
  EXPECT_EQ(angleDistance(10, 250), 16);
  EXPECT_EQ(angleDistance(0, 128), 128);
  struct Case {
    int from, to;
  } cases[] = {{32, 0}, {33, 64}, {100, 128}, {250, 0}, {160, 128}, {224, 0}, {200, 192}};
  for (const Case& c : cases) {
    view.rotation = static_cast<uint8_t>(c.from);
    gSnapRequest = 1;
    cameraControl();
    fly();
    EXPECT_EQ(view.rotation, c.to) << c.from;
    EXPECT_EQ(gSnapRequest, 0);
  }
  // Once the level has a result the snap is dropped.
  view.rotation = 40;
  gSnapRequest = 1;
  gGameResult = 1;
  cameraControl();
  EXPECT_FALSE(gCameraFlight.active);
  EXPECT_EQ(gSnapRequest, 0);
  gGameResult = 0;
}

TEST_F(Camera, TurningAroundFromTenEndsAt138TurningUpwards) {
  view.rotation = 10;
  turnCameraAround();
  updateCameraFlight();
  EXPECT_GT(view.rotation, 10);
  fly();
  EXPECT_EQ(view.rotation, 138);
  EXPECT_EQ(gCameraFlight.tiltFraction, 0.0f);
}

TEST_F(Camera, KeysScrollTurnTiltAndZoomWithinTheLimits) {
  const float x0 = view.x;
  hold(KEY_LEFT, true);
  cameraControl();
  hold(KEY_LEFT, false);
  // Rotation 128 looks towards +y: left is +x... the move is h * speed = 1.5 * 20 = 30 units.
  EXPECT_NEAR(std::fabs(view.x - x0), 30.0f, 0.11f);
  hold(KEY_DELETE, true);
  cameraControl();
  hold(KEY_DELETE, false);
  EXPECT_EQ(view.rotation, 130);
  for (int i = 0; i < 40; ++i) {
    hold(KEY_HOME, true);
    cameraControl();
  }
  hold(KEY_HOME, false);
  EXPECT_EQ(view.tilt, -10);
  for (int i = 0; i < 100; ++i) {
    hold(KEY_INSERT, true);
    cameraControl();
  }
  EXPECT_EQ(gZoomSound, 1);
  EXPECT_GE(view.z, -700.0f - 20.0f);
  EXPECT_LE(view.z, -700.0f + 20.0f);
  hold(KEY_INSERT, false);
  cameraControl();
  EXPECT_EQ(gZoomSound, 0);
  // The look-at point never leaves the map by more than the frame.
  view.x = -5000;
  view.y = 1e6f;
  cameraControl();
  EXPECT_EQ(view.x, -400.0f);
  EXPECT_EQ(view.y, 200.0f * 63 + 400.0f);
}

// In the doom view Left and Right held together are two orbits around the point ahead, Left's first; their
// rounding leaves the camera a little off where it stood (a single net turn of 0 would not move it).
TEST_F(Camera, DoomViewLeftAndRightTogetherAreTwoOrbits) {
  doom_view = 1;
  view_accuracy = 0;  // no quantising, so the orbits' own rounding shows
  rotate_speed = 100;  // a step of 12
  bool movedAtAll = false;
  for (const int rotation : {0, 20, 97, 110, 128, 134, 147, 200}) {
    SCOPED_TRACE(rotation);
    view.rotation = static_cast<uint8_t>(rotation);
    view.x = 4365.6f;
    view.y = 2917.2f;
    view.z = 0.0f;  // the arrows' scrolling moves nothing at height 0
    doom_focus = 1234.5f;
    const float f = view.z + doom_focus;
    float x = view.x, y = view.y;
    const int left = (rotation + 12) & 255;
    x += f * (gSinTable[rotation] - gSinTable[left]);
    y += f * (gCosTable[rotation] - gCosTable[left]);
    x += f * (gSinTable[left] - gSinTable[rotation]);
    y += f * (gCosTable[left] - gCosTable[rotation]);
    if (x != 4365.6f || y != 2917.2f) movedAtAll = true;
    hold(KEY_LEFT, true);
    hold(KEY_RIGHT, true);
    cameraControl();
    hold(KEY_LEFT, false);
    hold(KEY_RIGHT, false);
    EXPECT_EQ(view.rotation, rotation);
    EXPECT_EQ(view.x, x);
    EXPECT_EQ(view.y, y);
  }
  EXPECT_TRUE(movedAtAll);
}

// End tilts the camera down to -35 and no further; free_camera lifts the limit.
TEST_F(Camera, EndTiltsDownToMinusThirtyFiveUnlessTheCameraIsFree) {
  for (const int free : {0, 1}) {
    free_camera = free;
    view.tilt = -20;
    for (int i = 0; i < 40; ++i) {
      hold(KEY_END, true);
      cameraControl();
    }
    hold(KEY_END, false);
    if (free) {
      EXPECT_LT(view.tilt, -35);
    } else {
      EXPECT_EQ(view.tilt, -35);
    }
  }
  free_camera = 0;
  view.tilt = -35;
}

TEST_F(Camera, EdgeScrollingStopsWhileABoxIsDragged) {
  const float y0 = view.y;
  send(mouse(MSG_MOUSEMOVE, 320, 2));
  cameraControl();
  EXPECT_NE(view.y, y0);
  const float y1 = view.y;
  send(mouse(MSG_LBUTTONDOWN, 320, 2));
  send(mouse(MSG_MOUSEMOVE, 400, 3));
  ASSERT_TRUE(selectionDragRunning());
  cameraControl();
  EXPECT_EQ(view.y, y1);
  send(mouse(MSG_LBUTTONUP, 400, 3));
}

TEST_F(Camera, StoredViewsAndBaseJumpsAndCentring) {
  // F5 with an empty slot does nothing; Shift+F5 stores, F5 later flies back.
  const ViewParams start = view;
  hold(KEY_F1 + 4, true);
  cameraControl();
  hold(KEY_F1 + 4, false);
  cameraControl();
  EXPECT_FALSE(gCameraFlight.active);
  hold(KEY_SHIFT, true);
  hold(KEY_F1 + 4, true);
  cameraControl();
  hold(KEY_F1 + 4, false);
  hold(KEY_SHIFT, false);
  cameraControl();
  EXPECT_EQ(storedCameraView(0).x, start.x);
  view.x = 1000;
  view.rotation = 0;
  hold(KEY_F1 + 4, true);
  cameraControl();
  hold(KEY_F1 + 4, false);
  fly();
  EXPECT_NEAR(view.x, start.x, 0.01f);
  EXPECT_EQ(view.rotation, start.rotation);
  // Ctrl+F2 flies to player 1's base only when it stands.
  gMainBases[1].state = 3;
  gMainBases[1].position[0] = 5000;
  gMainBases[1].position[1] = 6000;
  gMainBases[1].position[3] = 2.5f;
  hold(KEY_CONTROL, true);
  InputMessage f2{};
  f2.message = MSG_KEYDOWN;
  f2.param = KEY_F1 + 1;
  dispatchGameInput(f2);
  hold(KEY_CONTROL, false);
  // The flight's target carries the record's fourth value (its bits: 2.5f) as its word.
  EXPECT_EQ(gCameraFlight.target.word, 0x40200000);
  fly();
  EXPECT_NEAR(view.x, 5000.0f, 0.01f);
  EXPECT_NEAR(view.y, 6000.0f, 0.01f);
  // The small map's way: at once, ending a flight, within the map.
  turnCameraAround();
  centreCameraOn(99999.0f, 1200.0f);
  EXPECT_FALSE(gCameraFlight.active);
  EXPECT_EQ(view.x, 200.0f * 63 + 400.0f);
  EXPECT_EQ(view.y, 1200.0f);
}

TEST_F(Camera, UnsetSpeedsNeitherStallAFlightNorSpoilThePosition) {
  camera_move_speed = 0.0f;
  view_accuracy = 0.0f;
  flyCameraToPos(4000.0f, 4000.0f, 0);
  for (int i = 0; i < 2000 && gCameraFlight.active; ++i) updateCameraFlight();
  EXPECT_FALSE(gCameraFlight.active);
  hold(KEY_LEFT, true);
  cameraControl();
  hold(KEY_LEFT, false);
  EXPECT_TRUE(std::isfinite(view.x) && std::isfinite(view.y) && std::isfinite(view.z));
}
}  // namespace


using kvtest::BoxObstacle;
using kvtest::ObstacleListScope;

TEST_F(Picking, PickNearestObjectTakesTheNearestObstacleAndTheEarlierOfEqualOnes) {
  BoxObstacle low(2000, 2000, 4000, 4000, -100), tall(2900, 2900, 3100, 3100, -400);
  BoxObstacle twin(2900, 2900, 3100, 3100, -400), aside(4000, 2000, 4200, 2200, -400);
  int sx = 0, sy = 0;
  screenOf(3000.0f, 3000.0f, -400.0f, &sx, &sy);
  const struct {
    const char* what;
    std::vector<Obstacle*> list;
    Obstacle* expected;
  } cases[] = {
      {"the tall box stands in front of the low one", {&low.obstacle, &tall.obstacle}, &tall.obstacle},
      {"whatever the list order", {&tall.obstacle, &low.obstacle}, &tall.obstacle},
      {"of two at one distance the earlier", {&twin.obstacle, &tall.obstacle}, &twin.obstacle},
      {"the low box alone", {&low.obstacle, &aside.obstacle}, &low.obstacle},
      {"nothing under the point", {&aside.obstacle}, nullptr},
      {"an empty list", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObstacleListScope scope(c.list);
    Obstacle* hit = nullptr;
    EXPECT_EQ(pickNearestObject(gObstacleList, sx, sy, &hit), c.expected != nullptr);
    EXPECT_EQ(hit, c.expected);
  }
}

TEST_F(Picking, AGroundClickOnAnObstacleMovesToTheCellUnderItsTopNotBehindIt) {
  robotAt(0, 2000, 2000)->selected = 1;
  // A tower over cell (15, 15), 300 units high: its top hides the ground cells behind it.
  BoxObstacle tower(3010, 3010, 3190, 3190, -300);
  int sx = 0, sy = 0;
  screenOf(3100.0f, 3100.0f, -300.0f, &sx, &sy);
  ASSERT_TRUE(sx >= 0 && sx < 640 && sy >= 0 && sy < 480) << sx << "," << sy;
  // Without the tower the same press reaches the ground a few cells farther away.
  clickAt(sx, sy);
  ASSERT_EQ(transport.sent.size(), 1u);
  const int behindX = word(transport.sent[0], 2), behindY = word(transport.sent[0], 4);
  EXPECT_TRUE(behindX != 15 || behindY != 15) << behindX << "," << behindY;
  ObstacleListScope scope({&tower.obstacle});
  clickAt(sx, sy);
  ASSERT_EQ(transport.sent.size(), 2u);
  EXPECT_EQ(transport.sent[1][0], ACTION_MOVE);
  EXPECT_EQ(word(transport.sent[1], 2), 15);
  EXPECT_EQ(word(transport.sent[1], 4), 15);
}

// The Direct3D-style build's camera glides: a scroll carries over into the next frames at break_speed
// times its speed until it falls below min_scroll_speed; with break_speed 0, or in the other builds, the
// camera stops at once.
TEST_F(Camera, AGlidingCameraComesToRestByBreakSpeed) {
  struct Case {
    bool glides;
    float breakSpeed;
    float secondStep;  // the move of the frame after the key was let go (h 1.5, speed 20)
  } cases[] = {{false, 0.5f, 0.0f}, {true, 0.0f, 0.0f}, {true, 0.5f, 15.0f}, {true, 0.25f, 7.5f}};
  for (const Case& c : cases) {
    gCameraGlides = c.glides;
    break_speed = c.breakSpeed;
    view.x = 3000.0f;
    hold(KEY_LEFT, true);
    cameraControl();
    hold(KEY_LEFT, false);
    const float x1 = view.x;
    cameraControl();
    EXPECT_NEAR(std::fabs(view.x - x1), c.secondStep, 0.11f) << c.glides << " " << c.breakSpeed;
    // It comes to rest: below min_scroll_speed the speed is dropped.
    for (int i = 0; i < 20; ++i) cameraControl();
    const float rest = view.x;
    cameraControl();
    EXPECT_EQ(view.x, rest);
  }
  gCameraGlides = false;
  break_speed = 0.0f;
}

}  // namespace selection_test
