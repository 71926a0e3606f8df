// The briefing's adjustables: every name of its block registered, in the block's order and kinds, and the
// two volume names bound to the volumes the settings gauges change.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/adjust.h"
#include "core/startup.h"

namespace {
// The three kinds of adjustable the test tells apart. Each is checked by a dynamic_cast to
// IntAdjustable, FloatAdjustable or ColorAdjustable.
enum Kind { INT, FLOAT, COLOUR };
struct Row {
  const char* name;
  Kind kind;
};
// The block in registration order. Its first name is the anchor searched for in the registry, and
// every later row must follow it with no gap.
const Row kBriefingBlock[] = {
    {"money_disp_x", INT},           {"money_disp_y", INT},
    {"talker_selection_frame", COLOUR}, {"talker_desc_timeout", INT},
    {"briefing_alpha", INT},         {"scroll_speed", INT},
    {"rotate_speed", INT},           {"zoom_speed", INT},
    {"_sound_fx_volume", INT},       {"_music_volume", INT},
    {"briefing_shadow", INT},        {"adjustable_spacing", INT},
    {"calc_spacing_threshold", FLOAT}, {"talk_text_display_speed", INT},
    {"talk_window_bg", COLOUR},      {"talk_window_frame", COLOUR},
    {"talk_color1", COLOUR},         {"talk_color2", COLOUR},
    {"talk_color3", COLOUR},         {"talk_color4", COLOUR},
    {"acquired_color1", COLOUR},     {"acquired_color2", COLOUR},
    {"acquired_color3", COLOUR},     {"acquired_color4", COLOUR},
    {"textpos_talker_x", INT},       {"textpos_talker_y", INT},
    {"textpos_you_x", INT},          {"textpos_you_y", INT},
    {"min_talk_height", INT},        {"min_talk_width", INT},
    {"max_talk_width", INT},         {"all_is_free", INT},
    {"talk_window_dziubek", COLOUR}, {"talk_window_explode_speed", FLOAT},
    {"dziubek_size_x", INT},         {"dziubek_size_y", INT},
    {"briefing_you_x", INT},         {"briefing_you_y", INT},
    {"briefing_him_x", INT},         {"briefing_him_y", INT},
    {"base_look_x", INT},            {"base_look_y", INT},
    {"base_look_explosion_speed", FLOAT}, {"base_look_max_size", FLOAT},
    {"slomo", INT},
};

// The registry in the order the adjustables were registered (each one goes to the front of the list).
std::vector<Adjustable*> inRegistrationOrder() {
  std::vector<Adjustable*> all;
  // Inserting at the front reverses the list, so the oldest registration comes first. For example,
  // a list C->B->A becomes [A, B, C].
  for (Adjustable* a = gAdjustables; a; a = a->next) all.insert(all.begin(), a);
  return all;
}

TEST(BriefingAdjustables, TheBlockIsRegisteredWholeInItsOrderAndKinds) {
  const std::vector<Adjustable*> all = inRegistrationOrder();
  // `first` starts at all.size() to mean "not found". The loop keeps the last match, so if the
  // anchor name occurred twice the block would be checked from the later place.
  size_t first = all.size();
  for (size_t i = 0; i < all.size(); ++i)
    if (std::strcmp(all[i]->name, kBriefingBlock[0].name) == 0) first = i;
  ASSERT_LT(first, all.size()) << "money_disp_x is not registered";
  const size_t count = sizeof kBriefingBlock / sizeof kBriefingBlock[0];
  // This keeps the reads at all[first + k] inside the vector, so a block cut short at the end of
  // the registry fails here instead of reading past it.
  ASSERT_LE(first + count, all.size());
  for (size_t k = 0; k < count; ++k) {
    Adjustable* a = all[first + k];
    EXPECT_STREQ(a->name, kBriefingBlock[k].name) << "place " << k << " of the block";
    const bool kindRight = kBriefingBlock[k].kind == INT      ? dynamic_cast<IntAdjustable*>(a) != nullptr
                           : kBriefingBlock[k].kind == FLOAT  ? dynamic_cast<FloatAdjustable*>(a) != nullptr
                                                              : dynamic_cast<ColorAdjustable*>(a) != nullptr;
    EXPECT_TRUE(kindRight) << a->name;
    // A lookup by name must land on this same entry. A second adjustable of that name found first
    // would fail the check.
    EXPECT_EQ(findAdjustable(kBriefingBlock[k].name), a) << "registered once: " << kBriefingBlock[k].name;
  }
}

// The console (and adjust.ini) reach the same volumes as korvane.ini and the briefing's gauges.
TEST(BriefingAdjustables, TheVolumeNamesSetTheGameVolumes) {
  // The two volumes are saved so the test puts them back at its end.
  const int fx = gSoundFxVolume, music = gMusicVolume;
  Adjustable* fxAdj = findAdjustable("_sound_fx_volume");
  Adjustable* musicAdj = findAdjustable("_music_volume");
  ASSERT_NE(fxAdj, nullptr);
  ASSERT_NE(musicAdj, nullptr);
  char message[128] = "";
  fxAdj->SetValue("41", message, sizeof message);
  musicAdj->SetValue("17", message, sizeof message);
  // An empty message means neither SetValue call reported a problem.
  EXPECT_STREQ(message, "");
  EXPECT_EQ(gSoundFxVolume, 41);
  EXPECT_EQ(gMusicVolume, 17);
  // The global is set directly, not through the adjustable, so the expected
  // "_sound_fx_volume=63\n" shows that WriteLine reads the live volume.
  gSoundFxVolume = 63;
  char line[128];
  fxAdj->WriteLine(line, sizeof line);
  EXPECT_STREQ(line, "_sound_fx_volume=63\n");
  gSoundFxVolume = fx;
  gMusicVolume = music;
}
}  // namespace
