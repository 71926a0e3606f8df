// The logic test world for the computer players' tests: whatever a level's set-up or think hook writes
// outside the world itself (level values of adjustables, the pending robot orders, the weather, the
// verdict) starts clean and is put back as it was, so no test depends on the ones before it.
#pragma once
#include <cstdint>

#include "ai/computer_player.h"
#include "battlefield/weather.h"
#include "logic/logic_loop.h"
#include "robots/production.h"
#include "tests/logic/world_fixture.h"

namespace aitest {
class LevelWorldTest : public logictest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    restoreFileAdjustables();
    savedRequests_ = gProductionRequest;
    gProductionRequest = ProductionRequests{};
    for (int i = 0; i < kSaved; ++i) savedValues_[i] = *kValues[i];
  }
  void TearDown() override {
    restoreFileAdjustables();
    gProductionRequest = savedRequests_;
    for (int i = 0; i < kSaved; ++i) *kValues[i] = savedValues_[i];
    WorldTest::TearDown();
  }

 private:
  static constexpr int kSaved = 6;
  static inline int32_t* const kValues[kSaved] = {&enable_rain,      &enable_snow,   &computer_prod_time,
                                                  &global_prod_time, &initial_funds, &win_the_game};
  int32_t savedValues_[kSaved] = {};
  ProductionRequests savedRequests_ = {};
};
}  // namespace aitest
