// The active-object list's passes, the delayed sound and the delayed spawn.
#include <gtest/gtest.h>
#include <vector>

#include "logic/delayed_spawn.h"
#include "robots/free_object.h"

namespace {
// Every Probe appends what happens to it here, in call order; SetUp clears it so each test sees
// only its own events.
std::vector<std::string> gEvents;

// With the default endAfterUpdates of -1, the update count never matches, so a Probe ends only
// when a test sets its deleteCountdown.
class Probe : public FreeObject {
 public:
  explicit Probe(const char* n, int endAfterUpdates = -1) : name(n), endAfter(endAfterUpdates) {}
  ~Probe() override { gEvents.push_back(std::string("destroy ") + name); }
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override {
    gEvents.push_back(std::string("update ") + name);
    // A countdown of 1 removes the object at the next deleteFreeObjects pass, after the two
    // post-update passes of the same frame.
    if (++updates == endAfter) deleteCountdown = 1;
    if (spawnChild) {
      spawnChild = false;
      // The child is added while the update pass is walking the list; the test below shows it
      // lands at the head and is first updated in the next frame.
      addFreeObject(new Probe("child"));
    }
  }
  void PostUpdate() override { gEvents.push_back(std::string("post ") + name); }
  void LastPostUpdate() override { gEvents.push_back(std::string("last ") + name); }
  const char* name;
  int endAfter;
  int updates = 0;
  bool spawnChild = false;
};

// The order of the passes is what the tests pin: update, two post-updates, delete, then last
// post-update, so an object ended in its update never reaches the last pass.
void frame() {
  updateFreeObjects();
  postUpdateFreeObjects();
  postUpdateFreeObjects();
  deleteFreeObjects();
  lastPostUpdateFreeObjects();
}

class FreeObjects : public ::testing::Test {
 protected:
  void SetUp() override { gEvents.clear(); }
  // Whatever a test left behind is marked and deleted here, and the empty list is checked, so no
  // object outlives its test.
  void TearDown() override {
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    ASSERT_EQ(gFreeObjects, nullptr);
  }
};
}  // namespace

TEST_F(FreeObjects, EndingInUpdateIsPostUpdatedTwiceAndGoneBeforeTheLastPass) {
  addFreeObject(new Probe("a", 1));
  frame();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"update a", "post a", "post a", "destroy a"}));
  EXPECT_EQ(gFreeObjects, nullptr);
}

TEST_F(FreeObjects, CountdownThreeSurvivesTwoPasses) {
  Probe* p = new Probe("a");
  addFreeObject(p);
  // Each delete pass counts down by one: passes one and two leave it at 2 and 1, and the third
  // removes it.
  p->deleteCountdown = 3;
  deleteFreeObjects();
  deleteFreeObjects();
  EXPECT_EQ(freeObjectCount(), 1);
  deleteFreeObjects();
  EXPECT_EQ(freeObjectCount(), 0);
}

TEST_F(FreeObjects, ObjectsMadeDuringTheUpdateWaitForTheNextFrame) {
  Probe* p = new Probe("parent");
  p->spawnChild = true;
  addFreeObject(p);
  updateFreeObjects();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"update parent"}));
  EXPECT_EQ(gFreeObjects->next, p);  // the child went to the head
  gEvents.clear();
  updateFreeObjects();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"update child", "update parent"}));
}

TEST_F(FreeObjects, MarkingEveryMemberEmptiesTheListInOnePass) {
  for (const char* n : {"a", "b", "c"}) addFreeObject(new Probe(n));
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  EXPECT_EQ(gFreeObjects, nullptr);
  EXPECT_EQ(gEvents.size(), 3u);
}

TEST_F(FreeObjects, DelayedSoundPlaysAfterItsDelayAndGoes) {
  for (int delay : {0, 3}) {
    DelayedSound* s = new DelayedSound(delay, 93);
    addFreeObject(s);
    int frames = 0;
    // The limit of 10 frames ends the loop even if the sound never removes itself.
    while (gFreeObjects && frames < 10) {
      frame();
      ++frames;
    }
    // A delay of 0 is gone after one frame and a delay of 3 after four.
    EXPECT_EQ(frames, delay + 1) << "delay " << delay;
  }
}

TEST_F(FreeObjects, DelayedSpawnAddsItsObjectInThePassAfterTheDelay) {
  Probe* held = new Probe("held");
  spawnDelayed(held, 2);
  frame();
  frame();
  EXPECT_EQ(findFreeObject(held->id), nullptr);
  frame();  // the third update pass hands it over
  EXPECT_EQ(findFreeObject(held->id), held);
  EXPECT_EQ(freeObjectCount(), 1);  // the spawn itself is gone
  // The held object watched its conditions while it waited.
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "post held"), 6);
}

TEST_F(FreeObjects, DelayedSpawnDestroysAnObjectThatEndsWhileWaiting) {
  Probe* held = new Probe("held");
  spawnDelayed(held, 5);
  frame();
  // The held object ends while it is still inside the spawn; the next frame's delete pass must
  // destroy it along with the spawn.
  held->deleteCountdown = 1;
  frame();
  EXPECT_EQ(gEvents.back(), "destroy held");
  EXPECT_EQ(gFreeObjects, nullptr);
}

TEST_F(FreeObjects, DelayedSpawnClearedEarlyTakesItsObjectAlong) {
  spawnDelayed(new Probe("held"), 50);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"destroy held"}));
}
