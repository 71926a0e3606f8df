// The booster models' load scales as the sample adjust.ini gives them, for tests that load the interface
// models without reading adjust.ini (a scale of 0 is a model the loader cannot make); the values before
// come back at the end of the scope.
#pragma once
#include "ui/overlay_marks.h"

class SampleMarkScales {
 public:
  SampleMarkScales() : shop_(shop_booster_load_scale), pickUp_(booster_load_scale) {
    shop_booster_load_scale = booster_load_scale = 1.0f;
  }
  ~SampleMarkScales() { shop_booster_load_scale = shop_, booster_load_scale = pickUp_; }
  SampleMarkScales(const SampleMarkScales&) = delete;
  SampleMarkScales& operator=(const SampleMarkScales&) = delete;

 private:
  float shop_, pickUp_;
};
