// Taran rails and rams, souls paying back their robots, dust, and pick-ups lying on the map.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "battlefield/obstacle_hooks.h"
#include "core/game_console.h"
#include "core/startup.h"
#include "battlefield/soul_dust.h"
#include "battlefield/taran.h"
#include "logic/booster.h"
#include "logic/world_hooks.h"
#include "render/render.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_types.h"
#include "engine3d/texture_slots.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/dust_sheets.h"

namespace logictest {
namespace {
class RamsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    taran_radius = 500.0f;
    taran_speed = 0.01f;
    bounce_taran = 0;
    initTaranTracks();
  }
  void TearDown() override {
    initTaranTracks();
    taran_radius = taran_speed = 0.0f;
    bounce_taran = 0;
    WorldTest::TearDown();
  }
  // A rail line along row 9 from column 2 to column 13: three straight pieces, linked.
  static void layLine() {
    addStraightTrack(2, 8, 0);
    addStraightTrack(6, 8, 0);
    addStraightTrack(10, 8, 0);
    linkTaranTracks();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) {
      updateFreeObjects();
      deleteFreeObjects();
    }
  }
};

struct EndsCase {
  void (*add)(int, int, int);
  int rotation;
  int kind;
  int c1x, c1y, c2x, c2y;
  float w1x, w1y, w2x, w2y;
};
}  // namespace

TEST_F(RamsTest, TrackPiecesTakeTheirEndsFromCellAndTurn) {
  // Pieces at cell (10, 20).
  const EndsCase cases[] = {
      {addStraightTrack, 0, TRACK_STRAIGHT, 10, 21, 13, 21, 2000, 4300, 2800, 4300},
      {addStraightTrack, 3, TRACK_STRAIGHT, 11, 23, 11, 20, 2300, 4800, 2300, 4000},
      {addShortTrack, 1, TRACK_SHORT, 11, 20, 11, 20, 2300, 4000, 2300, 4200},
      {addShortTrack, 2, TRACK_SHORT, 10, 21, 10, 21, 2200, 4300, 2000, 4300},
      {addCurveTrack, 0, TRACK_CURVE, 11, 23, 13, 21, 2300, 4800, 2800, 4300},
      {addCurveTrack, 2, TRACK_CURVE, 12, 20, 10, 22, 2500, 4000, 2000, 4500},
  };
  for (const EndsCase& c : cases) {
    initTaranTracks();
    c.add(10, 20, c.rotation);
    ASSERT_EQ(gTaranTrackCount, 1);
    const TaranTrack& t = gTaranTracks[0];
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.next, -1);
    EXPECT_EQ(t.prev, -1);
    EXPECT_EQ(t.end1CellX, c.c1x);
    EXPECT_EQ(t.end1CellY, c.c1y);
    EXPECT_EQ(t.end2CellX, c.c2x);
    EXPECT_EQ(t.end2CellY, c.c2y);
    EXPECT_EQ(t.end1X, c.w1x);
    EXPECT_EQ(t.end1Y, c.w1y);
    EXPECT_EQ(t.end2X, c.w2x);
    EXPECT_EQ(t.end2Y, c.w2y);
  }
  EXPECT_EQ(gTaranTracks[0].centreX, 2000.0f);  // the last curve, turn 2
  EXPECT_EQ(gTaranTracks[0].centreY, 4000.0f);
}

TEST_F(RamsTest, PiecesLinkIntoAChainAndARamRunsItBackAndForth) {
  layLine();
  EXPECT_EQ(gTaranTracks[0].prev, -1);
  EXPECT_EQ(gTaranTracks[0].next, 1);
  EXPECT_EQ(gTaranTracks[1].prev, 0);
  EXPECT_EQ(gTaranTracks[1].next, 2);
  EXPECT_EQ(gTaranTracks[2].prev, 1);
  EXPECT_EQ(gTaranTracks[2].next, -1);
  Taran* t = createTaran(7, 9);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->segment, 1);
  EXPECT_FLOAT_EQ(t->x, 1200.0f + 400.0f);  // the middle of the piece
  EXPECT_EQ(t->heading, 64);
  t->SetSpeed(0.05f);
  // To the east end (1.5 pieces, 30 frames), back to the west end (3 pieces), all on row 9.
  float east = 0.0f, west = 1e9f;
  for (int i = 0; i < 90; ++i) {
    frames(1);
    EXPECT_FLOAT_EQ(t->y, 1900.0f);
    east = std::max(east, t->x);
    west = std::min(west, t->x);
  }
  EXPECT_FLOAT_EQ(east, 2800.0f);
  EXPECT_FLOAT_EQ(west, 400.0f);
  EXPECT_EQ(t->segment, 0);
  EXPECT_EQ(t->direction, 1.0f);  // turned at the west end
}

TEST_F(RamsTest, EnteringAPieceFromItsSecondEndTurnsTheParameter) {
  addStraightTrack(2, 8, 0);  // east-bound
  addStraightTrack(6, 8, 2);  // laid west-bound: its end 2 meets piece 0
  linkTaranTracks();
  EXPECT_EQ(gTaranTracks[0].next, 1);
  EXPECT_EQ(gTaranTracks[1].next, 0);
  Taran* t = createTaran(3, 9);
  t->SetSpeed(0.1f);
  t->SetTrackPos(0.95f);
  frames(1);
  EXPECT_EQ(t->segment, 1);
  EXPECT_NEAR(t->t, 0.95f, 1e-5f);  // 1 minus the overshoot of 0.05
  EXPECT_EQ(t->direction, -1.0f);
  EXPECT_NEAR(t->x, 1200.0f + 0.05f * 800.0f, 0.01f);
}

TEST_F(RamsTest, TheModelKeepsFacingItsTravelAcrossACurveToStraightJoint) {
  // A curve of turn 1 whose end 2 meets a straight of turn 3: the curve's headings run past 256 there, so
  // the drawn angle must follow the low byte, not the raw difference, or the model turns round at the joint.
  addCurveTrack(10, 10, 1);
  addStraightTrack(11, 14, 3);
  linkTaranTracks();
  ASSERT_EQ(gTaranTracks[0].next, 1);
  Taran* t = createTaran(10, 10);
  ASSERT_NE(t, nullptr);
  t->segment = 0;
  t->direction = 1.0f;
  t->SetSpeed(0.02f);
  t->SetTrackPos(0.9f);
  t->Place();
  int drawnBefore = (t->heading + t->flip) & 255;
  float xBefore = t->x, yBefore = t->y;
  bool crossed = false;
  for (int i = 0; i < 20 && !crossed; ++i) {
    frames(1);
    const int drawn = (t->heading + t->flip) & 255;
    const int turn = std::abs(drawn - drawnBefore);
    EXPECT_LE(std::min(turn, 256 - turn), 8) << "frame " << i;
    crossed = t->segment == 1;
    if (crossed) {
      // A piece of turn 0 runs towards +x at heading 64: the drawn angle less 64 points where the ram goes.
      const double a = (drawn - 64) * 3.14159265358979323846 / 128.0;
      const double dx = t->x - xBefore, dy = t->y - yBefore;
      EXPECT_GT(std::cos(a) * dx + std::sin(a) * dy, 0.0) << drawn << " " << dx << "," << dy;
    }
    drawnBefore = drawn;
    xBefore = t->x, yBefore = t->y;
  }
  EXPECT_TRUE(crossed);
}

TEST_F(RamsTest, ARamCrushesARobotInItsWayButNotOneBeside) {
  layLine();
  Robot* onRails = robotAt(1, 11, 9);
  Robot* beside = robotAt(1, 11, 11);  // 400 units off the line
  Taran* t = createTaran(3, 9);
  t->SetSpeed(0.02f);
  for (int i = 0; i < 400 && !onRails->to_be_removed; ++i) frames(1);
  EXPECT_TRUE(onRails->to_be_removed);
  EXPECT_NEAR(std::fabs(t->x - onRails->pos[0]), 150.0f, 20.0f);  // hit as it came within 150 units
  EXPECT_FALSE(beside->to_be_removed);
}

TEST_F(RamsTest, AStoppedRamCrushesNothing) {
  layLine();
  Robot* r = robotAt(1, 7, 9);
  Taran* t = createTaran(7, 9);
  t->SetSpeed(0.0f);
  frames(10);
  EXPECT_FALSE(r->to_be_removed);
}

TEST_F(RamsTest, ABounceTurnsOnlyTheFirstRamUpdated) {
  layLine();
  Taran* a = createTaran(3, 9);
  Taran* b = createTaran(11, 9);
  bounce_taran = 1;
  frames(1);
  // The list runs from its head: the ram made last is updated first.
  EXPECT_EQ(b->direction, -1.0f);
  EXPECT_EQ(a->direction, 1.0f);
  EXPECT_EQ(bounce_taran, 0);
}

TEST_F(RamsTest, ARamHitsABaseOncePerArrival) {
  layLine();
  placeMainBase(1, 7, 9, 1000, 0);
  gMainBases[1].position[0] = 1500.0f;
  gMainBases[1].position[1] = 1900.0f;
  main_base_radius = 300.0f;
  const int32_t before = gMainBases[1].energy;
  Taran* t = createTaran(7, 9);
  t->SetSpeed(0.0f);
  t->SetTrackPos(0.375f);  // 1500,1900: on the base from the next update on
  frames(3);
  EXPECT_EQ(t->lastBase, 1);
  const int32_t afterFirst = gMainBases[1].energy;
  EXPECT_LT(afterFirst, before);
  frames(5);
  EXPECT_EQ(gMainBases[1].energy, afterFirst);  // parked: no further hits
  main_base_radius = 0.0f;
}

TEST_F(RamsTest, TheTrackTableHoldsSixtyFourPiecesAndAMapWithoutRailsHasNoRam) {
  EXPECT_EQ(createTaran(3, 3), nullptr);  // no stale piece 0
  EXPECT_EQ(freeObjectCount(), 0);
  for (int i = 0; i < 70; ++i) addStraightTrack((i % 7) * 4, (i / 7) * 3, 0);
  EXPECT_EQ(gTaranTrackCount, TARAN_TRACK_CAPACITY);
  EXPECT_EQ(gTaranTracksDropped, 6);
  linkTaranTracks();
  EXPECT_EQ(gTaranTracks[0].next, 1);
  initTaranTracks();  // the next rebuild starts empty
  EXPECT_EQ(gTaranTrackCount, 0);
  EXPECT_EQ(gTaranTracksDropped, 0);
}

// Hidden, or drawn without a model, a ram draws nothing and its shadow flag keeps what its last drawing
// left: the shadows, drawn before the objects, follow that flag in the frame hiding is switched off.
TEST_F(RamsTest, AHiddenRamKeepsItsShadowFlag) {
  layLine();
  Taran* t = createTaran(7, 9);
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(taranModelLoaded());
  for (const int hidden : {1, 0}) {
    SCOPED_TRACE(hidden);
    hide_taran = hidden;
    t->visible = 1;
    t->Draw();
    EXPECT_EQ(t->visible, 1);
  }
  hide_taran = 0;
}

// A ram whose rail the next rebuild did not lay again stays where it stood: the records past the rebuilt
// count are no rails of this map.
TEST_F(RamsTest, ARamWhoseRailIsGoneStandsStill) {
  layLine();
  Taran* t = createTaran(7, 9);
  ASSERT_NE(t, nullptr);
  const float x = t->x, y = t->y, along = t->t;
  initTaranTracks();
  frames(5);
  EXPECT_EQ(t->x, x);
  EXPECT_EQ(t->y, y);
  EXPECT_EQ(t->t, along);
}

// ---- souls and dust ----

namespace {
class SoulsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    soul_delay = 15, soul_scale_add = 0.05f, soul_max_scale = 1.5f, soul_speed = 40.0f, soul_level = -150.0f;
  }
  void TearDown() override {
    soul_delay = 0, soul_scale_add = soul_max_scale = soul_speed = soul_level = 0.0f;
    WorldTest::TearDown();
  }
  static int framesUntilEmpty(int limit) {
    int n = 0;
    while (freeObjectCount() > 0 && n < limit) {
      updateFreeObjects();
      deleteFreeObjects();
      ++n;
    }
    return n;
  }
};
}  // namespace

TEST_F(SoulsTest, ASoulFliesHomeAndPaysThePriceBackOnce) {
  placeMainBase(0, 2, 2, 1000, 0);
  Robot* r = robotAt(0, 2, 22);  // 4000 units south of the base
  r->price = 300;
  const int32_t funds = gPlayers[0]->funds;
  createSoul(r);
  ASSERT_EQ(freeObjectCount(), 1);
  const int n = framesUntilEmpty(1000);
  // 15 frames waiting, then growing to 1.5 by 0.05 and 4000 / 40 units of flight: the float sums of
  // the scale and of the flight parameter each take one step more than the exact 10 and 100.
  EXPECT_EQ(n, 15 + 11 + 101);
  EXPECT_EQ(gPlayers[0]->funds, funds + 300);
}

// The soul's flight parameter per frame is soul_speed times the fast inverse square root of the squared
// ground distance, bit for bit; the exact root gives another value for some of these distances.
TEST_F(SoulsTest, TheFlightParameterTakesTheFastInverseSquareRoot) {
  placeMainBase(0, 2, 2, 1000, 0);
  bool exactDiffers = false;
  const int cells[][2] = {{2, 22}, {9, 17}, {13, 4}, {30, 29}};
  for (const auto& c : cells) {
    Robot* r = robotAt(0, c[0], c[1]);
    createSoul(r);
    Soul* soul = nullptr;
    for (FreeObject* o = gFreeObjects; o && !soul; o = o->next) soul = dynamic_cast<Soul*>(o);
    ASSERT_NE(soul, nullptr);
    const float dx = soul->target[0] - soul->start[0], dy = soul->target[1] - soul->start[1];
    const float d2 = dx * dx + dy * dy;
    EXPECT_EQ(soul->speed, soul_speed * fastInvSqrt(d2)) << c[0] << "," << c[1];
    exactDiffers |= soul->speed != soul_speed / std::sqrt(d2);
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    r->to_be_removed = 1;
    removeDeadRobots();
  }
  EXPECT_TRUE(exactDiffers) << "the distances do not tell the two roots apart";
}

// The soul's grey becomes the constant 0xFF000000 + G * 0x010101: a pulse that swings past either end of
// the byte stays at that end instead of carrying into the other colour bytes.
TEST_F(SoulsTest, TheGreyStaysInsideOneByte) {
  placeMainBase(0, 2, 2, 1000, 0);
  Robot* r = robotAt(0, 2, 22);
  r->price = 300;
  createSoul(r);
  Soul* soul = nullptr;
  for (FreeObject* o = gFreeObjects; o && !soul; o = o->next) soul = dynamic_cast<Soul*>(o);
  ASSERT_NE(soul, nullptr);
  const int savedFrame = gFrameCounter;
  const struct {
    int32_t alpha, amplitude, frame;
    uint32_t grey;
  } cases[] = {{100, 0, 0, 100}, {255, 0, 7, 255}, {250, 200, 64, 255}, {250, 200, 192, 50},
               {20, 200, 192, 0}, {20, 200, 64, 220}, {-40, 0, 0, 0}, {300, 0, 0, 255}};
  soul_alpha_speed = 0;
  for (const auto& c : cases) {
    soul_alpha = c.alpha, soul_alpha_amplitude = c.amplitude, gFrameCounter = c.frame;
    const uint32_t g = soul->Brightness();
    EXPECT_EQ(g, c.grey) << c.alpha << " " << c.amplitude << " " << c.frame;
    const uint32_t constant = 0xFF000000u + g * 0x010101u;
    EXPECT_EQ(constant >> 24, 0xFFu) << c.alpha << " " << c.amplitude;
    EXPECT_EQ(constant & 0xFFu, c.grey) << c.alpha << " " << c.amplitude;
  }
  soul_alpha = soul_alpha_amplitude = 0;
  gFrameCounter = savedFrame;
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// After a soul or a dust cloud is drawn its constant colour stays in force (the soul's opaque grey, the
// cloud's opaque colour); of the state word only the translucency and blend bits are cleared.
TEST_F(SoulsTest, TheSoulAndTheDustLeaveTheirColourAsTheConstant) {
  placeMainBase(0, 2, 2, 1000, 0);
  Robot* r = robotAt(0, 2, 22);
  createSoul(r);
  Soul* soul = nullptr;
  for (FreeObject* o = gFreeObjects; o && !soul; o = o->next) soul = dynamic_cast<Soul*>(o);
  ASSERT_NE(soul, nullptr);
  const Dust dust(500.0f, 500.0f, 0.0f, 0, 1.0f);
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  const struct {
    const char* what;
    std::function<void()> draw;
    uint32_t constant;
  } cases[] = {{"soul", [&] { drawSoulGlow(*soul, 100); }, 0xFF646464u},
               {"soul", [&] { drawSoulGlow(*soul, 255); }, 0xFFFFFFFFu},
               {"dust", [&] { drawDustCloud(dust, 0x406080u); }, 0xFF406080u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gRenderState = RS_LUMINANCE | 0x3FF00u;
    gConstantColor = 0x12345678u;
    c.draw();
    EXPECT_EQ(gConstantColor, c.constant);
    EXPECT_EQ(gRenderState, static_cast<uint32_t>(RS_LUMINANCE));
  }
  gRenderState = savedState, gConstantColor = savedColour;
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

TEST_F(SoulsTest, ARobotWhoseBaseIsGoneLeavesNoSoul) {
  Robot* r = robotAt(0, 2, 22);
  r->price = 300;
  const int32_t funds = gPlayers[0]->funds;
  createSoul(r);
  EXPECT_EQ(freeObjectCount(), 0);
  EXPECT_EQ(gPlayers[0]->funds, funds);
}

TEST_F(SoulsTest, WithoutRoomToGrowTheFlightStartsRightAfterTheWait) {
  placeMainBase(0, 2, 2, 1000, 0);
  soul_max_scale = 1.0f;
  Robot* r = robotAt(0, 2, 6);  // 800 units away: 20 frames of flight at 40 a frame
  createSoul(r);
  // The fast inverse square root lies a hair below 1/800, so twenty steps fall just short of the base.
  EXPECT_EQ(framesUntilEmpty(1000), 15 + 21);
}

// The sheets the clouds share are laid out when a cloud is made, with its pictures' texture scale at that
// time; drawing a cloud lays out nothing and leaves the engine's vertex stamp where it was.
TEST_F(SoulsTest, EachNewCloudLaysOutTheSheetsAndDrawingKeepsThem) {
  const testdust::WideSheets wide;
  testdust::writeSheets([&](const std::string& path, const std::string& bytes) { dir_->write(path, bytes); });
  ASSERT_TRUE(loadDustSheets());
  const int slot = dustTextureNo();
  ASSERT_GE(slot, 0);
  float* scale = gTextureScale[slot];
  const float savedU = scale[0], savedV = scale[1];
  scale[0] = 128.0f, scale[1] = 64.0f;
  createDust(500.0f, 500.0f, 0.0f, 0, 1.0f);
  const Dust* first = dynamic_cast<const Dust*>(gFreeObjects);
  ASSERT_NE(first, nullptr);
  const Vertex* sheets = dustSheetVertices();
  scale[0] = 32.0f, scale[1] = 16.0f;  // changed after the first cloud was made
  const uint32_t stamp = gVertexStamp;
  drawDustCloud(*first, 0x406080u);
  EXPECT_EQ(gVertexStamp, stamp);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(sheets[4 * k + 2].tu, 128);
    EXPECT_EQ(sheets[4 * k + 2].tv, 64);
  }
  createDust(600.0f, 500.0f, 0.0f, 0, 1.0f);
  EXPECT_EQ(sheets[2].tu, 32);
  EXPECT_EQ(sheets[2].tv, 16);
  EXPECT_EQ(sheets[3].tu, 0);
  EXPECT_EQ(sheets[3].tv, 16);
  scale[0] = savedU, scale[1] = savedV;
  resetTextureSlotsForTests();  // the sheets' slots and number go with the test
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

TEST_F(SoulsTest, DustLivesHalfAsManyFramesAsItsPictureHas) {
  createDust(500.0f, 500.0f, 0.0f, 64, 1.0f);
  EXPECT_EQ(framesUntilEmpty(100), DUST_PICTURE_FRAMES / 2);
}

// ---- pick-ups ----

namespace {
class PickupsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    clearBoosterPickups();
    indestructible_time = 1;
  }
  void TearDown() override {
    clearBoosterPickups();
    gMpBoosters = 0;
    indestructible_time = 0;
    WorldTest::TearDown();
  }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) tickBoosterPickups();
  }
};
}  // namespace

TEST_F(PickupsTest, WithPickupsOffNothingIsPlaced) {
  gMpBoosters = 0;
  addBoosterPickup(5, 5, 'S');
  EXPECT_EQ(gBoosterPickupCount, 0);
  EXPECT_EQ(boosterKindAt(5, 5), BOOSTER_NONE);
}

TEST_F(PickupsTest, ATakenSpeedBoosterReturnsAfterNineHundredFrames) {
  gMpBoosters = 2;
  addBoosterPickup(5, 5, 's');
  Robot* r = robotAt(0, 5, 5);
  pickUpBooster(r, 5, 5);
  EXPECT_EQ(r->speed_boosted, 1);
  EXPECT_EQ(boosterKindAt(5, 5), BOOSTER_NONE);
  EXPECT_EQ(gBoosterPickups[0].respawnTimer, 900);
  ticks(899);
  EXPECT_EQ(boosterKindAt(5, 5), BOOSTER_NONE);
  ticks(1);
  EXPECT_EQ(boosterKindAt(5, 5), BOOSTER_SPEED);
  // Already boosted: it walks over the pick-up and leaves it.
  pickUpBooster(r, 5, 5);
  EXPECT_EQ(boosterKindAt(5, 5), BOOSTER_SPEED);
  EXPECT_EQ(gBoosterPickups[0].respawnTimer, 0);
  // Another robot takes it again.
  Robot* other = robotAt(1, 6, 6);
  pickUpBooster(other, 5, 5);
  EXPECT_EQ(other->speed_boosted, 1);
  EXPECT_EQ(gBoosterPickups[0].respawnTimer, 900);
}

// The pick-up mutes the game console for its own notice (its sample is the sound) and leaves the console
// unmuted when it ends, whatever the flag held before.
TEST_F(PickupsTest, APickUpLeavesTheConsoleUnmuted) {
  gMpBoosters = 1;
  addBoosterPickup(5, 5, 'S');
  Robot* r = robotAt(0, 5, 5);
  gGameConsoleQuiet = 1;
  pickUpBooster(r, 5, 5);
  EXPECT_EQ(r->speed_boosted, 1);
  EXPECT_EQ(gGameConsoleQuiet, 0);
  EXPECT_EQ(gGameConsoleQuiet, 0);  // one flag under both names
  gGameConsoleQuiet = 0;
}

TEST_F(PickupsTest, EachSettingTimesTheReturnItsOwnWay) {
  const struct {
    int setting;
    int timer;
  } cases[] = {{1, -1}, {2, 900}, {3, 1}};
  for (const auto& c : cases) {
    clearBoosterPickups();
    gMpBoosters = c.setting;
    addBoosterPickup(7, 7, 'W');
    Robot* r = robotAt(0, 7, 7);
    pickUpBooster(r, 7, 7);
    EXPECT_EQ(r->boostered, 1);
    EXPECT_EQ(gBoosterPickups[0].respawnTimer, c.timer);
    ticks(1000);
    EXPECT_EQ(boosterKindAt(7, 7), c.timer < 0 ? BOOSTER_NONE : BOOSTER_WEAPON);
    abortGame();
    createLocalTransport();
    InitPlayers();
  }
}

TEST_F(PickupsTest, AShieldGivesTheIndestructibleValueAndTwoRecordsOnACellAreBothTimed) {
  gMpBoosters = 2;
  addBoosterPickup(4, 4, 'd');
  addBoosterPickup(4, 4, 'D');
  Robot* r = robotAt(0, 4, 4);
  pickUpBooster(r, 4, 4);
  EXPECT_EQ(r->shield, 1);
  EXPECT_EQ(gBoosterPickups[0].respawnTimer, 900);
  EXPECT_EQ(gBoosterPickups[1].respawnTimer, 900);
  // A shielded robot leaves the next shield lying.
  ticks(900);
  pickUpBooster(r, 4, 4);
  EXPECT_EQ(boosterKindAt(4, 4), BOOSTER_SHIELD);
}

TEST_F(PickupsTest, ATrapCatchesTheRobotAndStays) {
  gMpBoosters = 1;
  setBoosterKindAt(3, 3, BOOSTER_TRAP);
  Robot* r = robotAt(0, 3, 3);
  pickUpBooster(r, 3, 3);
  EXPECT_EQ(r->caught, 1);
  EXPECT_EQ(boosterKindAt(3, 3), BOOSTER_TRAP);
}

TEST_F(PickupsTest, TheTableHoldsSixtyFourPickups) {
  gMpBoosters = 1;
  for (int i = 0; i < 70; ++i) addBoosterPickup(i % 30, 1 + i / 30, 'S');
  EXPECT_EQ(gBoosterPickupCount, BOOSTER_TABLE_SIZE);
  EXPECT_EQ(boosterKindAt(63 % 30, 1 + 63 / 30), BOOSTER_SPEED);
  EXPECT_EQ(boosterKindAt(64 % 30, 1 + 64 / 30), BOOSTER_NONE);  // left off the map, not written past the table
}

TEST_F(PickupsTest, TheConsoleGrantsGiveEachBoostOnce) {
  Robot* r = robotAt(0, 3, 3);
  EXPECT_TRUE(grantSpeedBoost(r));
  EXPECT_FALSE(grantSpeedBoost(r));
  EXPECT_TRUE(grantShield(r));
  EXPECT_EQ(r->shield, 1);
  EXPECT_FALSE(grantShield(r));
  EXPECT_TRUE(grantWeaponBoost(r));
  EXPECT_FALSE(grantWeaponBoost(r));
}
}  // namespace logictest
