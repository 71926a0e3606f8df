// The sample part catalogue: prices, ranges, reloads, speeds and energies of our own design.
#include "tools/formats/part_catalogue.h"

#include <cstdio>

namespace kv_formats {
namespace {
struct HeadRow {
  const char* cls;
  const char* file;
  int cost;
  float range;
  int reload;
  int turn;
};
struct LegsRow {
  const char* cls;
  const char* file;
  int cost;
  float speed;
  int energy;
  float water;  // MaxWaterLevel: at least the deepest water the legs' walk mask lets them enter
  int turn;
};

// Cheap short-range guns up to slow, far-reaching and expensive heads.
const HeadRow kHeads[] = {
    {"Head_UltraChainGun", "h_chain", 150, 700.0f, 8, 12},     {"Head_RocketLauncher", "h_rocket", 250, 1000.0f, 40, 10},
    {"Head_HeatGuided", "h_heat", 300, 1200.0f, 50, 10},       {"Head_MineSpreader", "h_mines", 200, 400.0f, 60, 8},
    {"Head_Oiler", "h_oil", 180, 600.0f, 45, 10},              {"Head_Magnetic", "h_magnet", 350, 700.0f, 70, 8},
    {"Head_ForceField", "h_field", 400, 900.0f, 80, 8},        {"Head_Nuke", "h_nuke", 900, 1600.0f, 400, 6},
    {"Head_Laser", "h_laser", 350, 1100.0f, 30, 14},           {"Head_PulseGun", "h_pulse", 300, 800.0f, 35, 12},
    {"Head_Eraser", "h_eraser", 450, 900.0f, 60, 10},          {"Head_Buzzer", "h_buzzer", 380, 800.0f, 45, 10},
    {"Head_NitrogenGrenades", "h_frost", 320, 900.0f, 55, 10}, {"Head_Disturber", "h_disturb", 500, 800.0f, 90, 8},
    {"Head_Holo", "h_holo", 250, 500.0f, 60, 10},              {"Head_Infector", "h_infect", 420, 700.0f, 70, 10},
    {"Head_Alien", "h_alien", 600, 1200.0f, 25, 16},
};
// Fast and fragile legs to slow, tough ones.
const LegsRow kLegs[] = {
    {"Legs_2LegsA", "l_biped", 120, 6.0f, 400, 1.0f, 12},      {"Legs_4Legs", "l_quad", 200, 5.0f, 600, 2.0f, 10},
    {"Legs_Kangaroo", "l_jumper", 260, 8.0f, 450, 1.0f, 12},   {"Legs_Caterpillar", "l_tracks", 250, 4.0f, 900, 2.0f, 8},
    {"Legs_4Tires", "l_wheels", 160, 9.0f, 350, 0.0f, 14},     {"Legs_Amphibian", "l_amphi", 300, 5.0f, 600, 4.0f, 10},
    {"Legs_Propeller", "l_rotor", 350, 12.0f, 300, 4.0f, 16},  {"Legs_Snail", "l_snail", 100, 2.0f, 1200, 1.0f, 6},
    {"Legs_2LegsB", "l_strider", 220, 7.0f, 500, 1.0f, 12},    {"Legs_Teleport", "l_teleport", 500, 10.0f, 400, 1.0f, 12},
    {"Legs_JetPack", "l_jetpack", 420, 11.0f, 350, 4.0f, 14},  {"Legs_Spider", "l_spider", 280, 7.0f, 550, 1.0f, 14},
    {"Legs_JetCar", "l_jetcar", 380, 13.0f, 300, 0.0f, 10},    {"Legs_Hovercraft", "l_hover", 330, 9.0f, 450, 4.0f, 12},
    {"Legs_Antigrav", "l_antigrav", 480, 10.0f, 500, 4.0f, 14}, {"Legs_Cube", "l_cube", 450, 5.0f, 700, 1.0f, 10},
    {"Legs_Alien", "l_alien", 700, 8.0f, 1000, 4.0f, 14},
};
}  // namespace

std::vector<std::string> sampleHeadFiles() {
  std::vector<std::string> out;
  for (const HeadRow& h : kHeads) out.push_back(h.file);
  return out;
}

std::vector<std::string> sampleLegsFiles() {
  std::vector<std::string> out;
  for (const LegsRow& l : kLegs) out.push_back(l.file);
  return out;
}

std::string sampleTesselIni() {
  constexpr int heads = sizeof kHeads / sizeof kHeads[0];
  constexpr int legs = sizeof kLegs / sizeof kLegs[0];
  std::string s = "[Parts]\nHeadCount=" + std::to_string(heads) + "\nLegCount=" + std::to_string(legs) + "\n\n";
  char line[512];
  for (int n = 0; n < heads; ++n) {
    const HeadRow& h = kHeads[n];
    std::snprintf(line, sizeof line,
                  "[Head%d]\nDesc=%d\nClass=%s\nPartFile=%s\nShopLoopBegin=1\nShopLoopEnd=30\nMetalCost=%d\n"
                  "PowerConsumption=10\nTurnSpeed=%d\nLoadScale=1.0\nPivotZ=0.0\nShootRange=%.1f\nReloadTime=%d\n"
                  "BoosteredReloadTime=%d\nCanSeeThroughWalls=0\n\n",
                  n, 100 + n, h.cls, h.file, h.cost, h.turn, static_cast<double>(h.range), h.reload,
                  h.reload * 2 / 3 > 0 ? h.reload * 2 / 3 : 1);
    s += line;
  }
  for (int n = 0; n < legs; ++n) {
    const LegsRow& l = kLegs[n];
    std::snprintf(line, sizeof line,
                  "[Legs%d]\nDesc=%d\nClass=%s\nPartFile=%s\nShopLoopBegin=1\nShopLoopEnd=30\nMetalCost=%d\n"
                  "PowerConsumption=10\nTurnSpeed=%d\nLoadScale=1.0\nPivotZ=60.0\nWalkSpeed=%.1f\nMaxWaterLevel=%.1f\n"
                  "InitialEnergy=%d\n\n",
                  n, 200 + n, l.cls, l.file, l.cost, l.turn, static_cast<double>(l.speed), static_cast<double>(l.water),
                  l.energy);
    s += line;
  }
  // Each player's colours: corner marks and base-bar markers (bound), energy bars, small map, robots and
  // the lobby (fill). Red, blue, yellow, green: player 1 is the red sign's side, player 2 the blue one's,
  // and the fills are the bases' own colours in the levels, so every screen shows a player alike.
  s += "[Players]\nBoundColor1=255,90,70\nFillColor1=230,40,30\nBoundColor2=110,160,255\nFillColor2=50,110,240\n"
       "BoundColor3=255,235,70\nFillColor3=230,200,20\nBoundColor4=90,255,90\nFillColor4=40,210,40\n\n";
  return s;
}

std::string sampleHeadsLegsSection() {
  std::string s;
  char line[64];
  // What each side's shop offers: eight heads and eight legs per side, every booster.
  s += "[HeadsLegs]\nNumHeadsA=8\nNumHeadsB=8\nNumLegsA=8\nNumLegsB=8\nHeads=++++++++\nLegs=++++++++\n"
       "Boosters=+++++++++\n";
  const int sideHeads[2][8] = {{0, 1, 2, 3, 4, 5, 8, 9}, {0, 1, 2, 7, 10, 11, 12, 13}};
  const int sideLegs[2][8] = {{0, 1, 2, 3, 4, 5, 7, 8}, {0, 3, 6, 9, 10, 11, 12, 13}};
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 8; ++i) {
      std::snprintf(line, sizeof line, "Head%c%d=%d\nLegs%c%d=%d\n", side ? 'B' : 'A', i, sideHeads[side][i],
                    side ? 'B' : 'A', i, sideLegs[side][i]);
      s += line;
    }
  return s;
}
}  // namespace kv_formats
