// Writers of the level set files beyond the ground and obstacles, and of the two level lists.
#include "tools/formats/level_set.h"

#include <cstdio>
#include <cstring>

namespace kv_formats {

std::string writeLevelIni(const LevelIni& i) {
  char buf[1024];
  // %f prints six decimals, so the default lightZ of -20000 comes out as -20000.000000; fogColor
  // is printed as an unsigned decimal, and snprintf cuts any text past the 1024-byte buffer.
  std::snprintf(buf, sizeof(buf),
                "[shadow]\nlightX=%f\nlightY=%f\nlightZ=%f\nshadow_level=%d\nbattlefieldAmbient=%f\n"
                "obstacleAmbient=%f\nfogScale=%f\nfogColor=%u\n",
                static_cast<double>(i.lightX), static_cast<double>(i.lightY), static_cast<double>(i.lightZ),
                i.shadowLevel, static_cast<double>(i.battlefieldAmbient), static_cast<double>(i.obstacleAmbient),
                static_cast<double>(i.fogScale), static_cast<unsigned>(i.fogColor));
  return buf;
}

std::string writeTrg(const std::vector<TriggerLine>& lines) {
  std::string text;
  for (const TriggerLine& l : lines) {
    char buf[300];
    // The labels and double spaces are fixed text; a line longer than the 300-byte buffer is cut
    // by snprintf.
    std::snprintf(buf, sizeof(buf), "pos:(%d,%d)  obst_pos:(%d,%d)  type: %d  name: %s\n", l.x, l.y, l.obstX, l.obstY,
                  l.type, l.name.c_str());
    text += buf;
  }
  return text;
}

namespace {
// Stores v little-endian at byte offset at; the caller must size b so that at + 3 is in range.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// memcpy takes the float's bit pattern unchanged into an integer without breaking aliasing rules,
// then stores it like any 32-bit value.
void putF32(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  putU32(b, at, v);
}
}  // namespace

std::vector<uint8_t> writeLgd(const std::vector<BaseDesc>& bases) {
  // Four 140-byte records, one per player 0..3, at offsets 0, 140, 280 and 420; every byte not
  // written below stays 0.
  std::vector<uint8_t> b(560, 0);
  // A load sets every record's energy and lives, placed or not, so every record is stored that way.
  for (size_t r = 0; r < 560; r += 140) {
    putU32(b, r + 36, static_cast<uint32_t>(kGeneratedBaseEnergy));
    putU32(b, r + 40, 3);
  }
  for (const BaseDesc& d : bases) {
    // Players outside 0..3 are skipped, and a player given twice keeps the later base.
    if (d.player < 0 || d.player > 3) continue;
    const size_t r = static_cast<size_t>(d.player) * 140;
    // Byte 0 becomes 3 only in records of players given here; the others keep state 0.
    b[r] = 3;
    // The world position is the cell's centre at 200 units per cell: cell 4 gives 200 * 4 + 100 =
    // 900.
    putF32(b, r + 12, 200.0f * static_cast<float>(d.cellX) + 100.0f);
    putF32(b, r + 16, 200.0f * static_cast<float>(d.cellY) + 100.0f);
    putF32(b, r + 20, d.groundZ);
    putF32(b, r + 28, 3.0f);
    putU32(b, r + 36, static_cast<uint32_t>(kGeneratedBaseEnergy));
    putU32(b, r + 40, 3);
    for (int c = 0; c < 3; ++c) putF32(b, r + 44 + 4 * static_cast<size_t>(c), d.colour[c]);
    // The cell coordinates are also stored as integers, at offsets 128 and 132 of the record.
    putU32(b, r + 128, static_cast<uint32_t>(d.cellX));
    putU32(b, r + 132, static_cast<uint32_t>(d.cellY));
  }
  return b;
}

std::string writeBst(const std::vector<BoosterSpot>& spots) {
  std::string text;
  // One x,y,code line per spot; code is a single character appended as it is.
  for (const BoosterSpot& s : spots) text += std::to_string(s.x) + "," + std::to_string(s.y) + "," + s.code + "\n";
  return text;
}

std::string writeLts(const std::vector<LampDesc>& lamps) {
  // The header counts every lamp and comes before their lines.
  std::string lts = "LightNo=" + std::to_string(lamps.size()) + "\n";
  for (const LampDesc& l : lamps) {
    char line[300];
    // range is written as reach squared, so a reach of 300 is stored as 90000.000000.
    std::snprintf(line, sizeof(line), "x=%f  y=%f  z=%f  r=%f  g=%f  b=%f  intensity=%f  range=%f  shadow=%d\n",
                  static_cast<double>(l.x), static_cast<double>(l.y), static_cast<double>(l.z),
                  static_cast<double>(l.r), static_cast<double>(l.g), static_cast<double>(l.b),
                  static_cast<double>(l.intensity), static_cast<double>(l.reach * l.reach), l.shadow);
    lts += line;
  }
  return lts;
}

std::string writeIr(const std::vector<PlacedRobot>& robots) {
  // The count line and every robot line end in CR LF, unlike the other text writers here, which
  // end lines in a bare newline.
  std::string s = std::to_string(robots.size()) + "\r\n";
  for (const PlacedRobot& r : robots)
    s += std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.player) + " " +
         std::to_string(r.head) + " " + std::to_string(r.legs) + " " + std::to_string(r.booster) + "\r\n";
  return s;
}

std::string writeLevelsTxt(const std::vector<LevelListEntry>& a, const std::vector<LevelListEntry>& b) {
  std::string text;
  // Side a comes first, then side b, each headed by its own entry count.
  for (const auto* side : {&a, &b}) {
    text += std::to_string(side->size()) + "\n";
    // An entry with an empty name is written as its directory alone; otherwise as directory,name.
    for (const LevelListEntry& e : *side) text += e.name.empty() ? e.directory + "\n" : e.directory + "," + e.name + "\n";
  }
  return text;
}

std::string writeMpMaps(const std::vector<MpMapDesc>& maps) {
  std::string text;
  // One line per map: name, title, value3, value4 and maxPlayers joined by commas, with no
  // quoting.
  for (const MpMapDesc& m : maps)
    text += m.name + "," + m.title + "," + std::to_string(m.value3) + "," + std::to_string(m.value4) + "," +
            std::to_string(m.maxPlayers) + "\n";
  return text;
}

}  // namespace kv_formats
