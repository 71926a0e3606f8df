// Writers of a level set's other files: the level .ini, .trg triggers, .lgd main bases, .bst booster
// spots and .lts lights, and of the level lists maps\levels.txt and mpmaps.dat.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv_formats {

struct LevelIni {
  float lightX = 0, lightY = 0, lightZ = -20000;
  int shadowLevel = 20;
  // fogScale: the Glide-style board's fog density per unit of w = camera depth / 12; 0.003 fogs about a
  // tenth at a depth of 1200 and three quarters at 4800 (0 is no fog).
  float battlefieldAmbient = 100, obstacleAmbient = 80, fogScale = 0;
  uint32_t fogColor = 0;
};
std::string writeLevelIni(const LevelIni& ini);

struct TriggerLine {
  int x, y, obstX, obstY, type;
  std::string name;
};
// Lines in the order given; the game writes them row by row, so give them in that order.
std::string writeTrg(const std::vector<TriggerLine>& lines);

struct BaseDesc {
  int player;
  int cellX, cellY;
  float groundZ;
  float colour[3];
};
// The energy every generated base is stored with (what a load sets from initial_base_energy).
constexpr int32_t kGeneratedBaseEnergy = 1000;
// The 560-byte block of four 140-byte base records; players not given have state 0 (with the energy
// and lives a load gives every record).
std::vector<uint8_t> writeLgd(const std::vector<BaseDesc>& bases);

struct BoosterSpot {
  int x, y;
  char code;
};
std::string writeBst(const std::vector<BoosterSpot>& spots);

struct LampDesc {
  float x, y, z, r, g, b, intensity, reach;
  int shadow;
};
std::string writeLts(const std::vector<LampDesc>& lamps);

// One robot of a level's placement file (.ir): its cell, owner and parts (catalogue numbers; booster -1
// none).
struct PlacedRobot {
  int x, y, player, head, legs, booster;
};
// The count, then one record a line (the player third), CR LF as the game writes.
std::string writeIr(const std::vector<PlacedRobot>& robots);

struct LevelListEntry {
  std::string directory, name;  // name empty: the line holds the directory only
};
std::string writeLevelsTxt(const std::vector<LevelListEntry>& sideA, const std::vector<LevelListEntry>& sideB);

struct MpMapDesc {
  std::string name, title;
  int value3, value4, maxPlayers;
};
std::string writeMpMaps(const std::vector<MpMapDesc>& maps);

}  // namespace kv_formats
