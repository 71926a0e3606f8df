// The credits: the 3D letter models (credits\*.msh/.msa), credits\credits.ini and the text credits.dat.
// Letters are blocks of metal built from a 5 by 7 grid of our own design; accents sit in rows above it.
#include <map>
#include <string>
#include <vector>

#include "tools/formats/mesh_shapes.h"
#include "tools/formats/mesh_writer.h"
#include "tools/gen/gen.h"
#include "tools/gen/still_model.h"

using namespace kv_formats;

namespace {
constexpr float PIXEL = 10.0f;  // world units of one grid square at load scale 1
constexpr float DEPTH = 14.0f;

// Rows from the top; '#' is metal. The body rows are the last seven; rows before them are accents.
const std::map<std::string, std::vector<std::string>> kGlyphs = {
    {"a", {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"b", {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {"c", {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {"d", {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {"e", {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {"f", {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {"g", {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {"h", {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"i", {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {"j", {"..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."}},
    {"k", {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {"l", {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {"m", {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {"n", {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {"o", {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"p", {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {"q", {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {"r", {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {"s", {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {"t", {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {"u", {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"v", {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {"w", {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {"x", {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {"y", {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {"z", {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    // Letters with marks: a hook, an acute accent, a dot, a stroke, two dots.
    {"aa", {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#..##"}},
    {"cc", {"...#.", "..#..", ".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {"ee", {"#####", "#....", "#....", "####.", "#....", "#....", "###.#"}},
    {"ll", {".#...", ".#...", ".##..", "##...", ".#...", ".#...", ".####"}},
    {"nn", {"...#.", "..#..", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {"oo", {"...#.", "..#..", ".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"ss", {"...#.", "..#..", ".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {"zzz", {"...#.", "..#..", "#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {"zz", {"..#..", ".....", "#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {"au", {".#.#.", ".....", ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"eu", {".#.#.", ".....", "#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {"ou", {".#.#.", ".....", ".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"uu", {".#.#.", ".....", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"beta", {".##..", "#..#.", "#..#.", "###..", "#..#.", "#..#.", "###.."}},
    // Signs and the two digits the credits use.
    {"pr", {"..", "..", "..", "..", "..", ".#", "#."}},
    {"my", {"....", "....", "....", "####", "....", "....", "...."}},
    {"sl", {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
    {"2k", {".", ".", "#", ".", ".", "#", "."}},
    {"2", {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {"3", {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
};

// One glyph as a model: every run of metal squares in a row is one box, and a run repeated in the rows
// below it grows into one taller box, so a letter keeps well inside the model's vertex limit.
void writeGlyph(GenContext& ctx, const std::string& name, const std::vector<std::string>& rows) {
  MeshBuilder b("glyph");
  const int height = static_cast<int>(rows.size());
  const float half = static_cast<float>(rows[0].size()) * PIXEL / 2.0f;
  std::vector<std::string> left = rows;
  for (int r = 0; r < height; ++r) {
    const int width = static_cast<int>(left[r].size());
    for (int c = 0; c < width;) {
      if (left[r][c] != '#') {
        ++c;
        continue;
      }
      int end = c;
      while (end < width && left[r][end] == '#') ++end;
      // Rows below with exactly this run join the box.
      int last = r;
      auto sameRun = [&](int row) {
        const std::string& s = left[row];
        if (static_cast<int>(s.size()) != width) return false;
        for (int k = c; k < end; ++k)
          if (s[k] != '#') return false;
        return (c == 0 || s[c - 1] != '#') && (end == width || s[end] != '#');
      };
      while (last + 1 < height && sameRun(last + 1)) ++last;
      for (int row = r; row <= last; ++row)
        for (int k = c; k < end; ++k) left[row][k] = '.';
      // Row 0 is the top: heights above the ground are negative.
      const float x0 = c * PIXEL - half, x1 = end * PIXEL - half;
      const float top = -static_cast<float>(height - r) * PIXEL, bottom = -static_cast<float>(height - 1 - last) * PIXEL;
      b.box(x0, -DEPTH / 2, top, x1, DEPTH / 2, bottom, "part_metal");
      c = end;
    }
  }
  writeStillModel(ctx, "credits\\" + name, "glyph", b.section(), {{"part_metal", "kvmetal"}});
}

// Pages are separated by empty lines; the first line of a page is its small heading, and '@' breaks a
// line. The text names the project and its parts only.
const char kCreditsText[] =
    "Korvane\n"
    "\n"
    "a real-time strategy game@of robots on a battlefield\n"
    "weapon heads and legs\n"
    "two campaigns\n"
    "one alien world\n"
    "\n"
    "The engine\n"
    "the platform layer@and the application core\n"
    "the 3D engine\n"
    "the battlefield and its levels\n"
    "\n"
    "Robots and logic\n"
    "robots and players\n"
    "weapons and effects\n"
    "the lockstep logic\n"
    "\n"
    "The computer players\n"
    "a script for every level\n"
    "\n"
    "Three renderers\n"
    "software\n"
    "direct 3D style\n"
    "glide style\n"
    "\n"
    "Front end\n"
    "menus and briefings\n"
    "talk scripts and the shop\n"
    "videos and the intro\n"
    "the level editor\n"
    "these credits\n"
    "\n"
    "Multiplayer\n"
    "four players on a local network\n"
    "\n"
    "Data\n"
    "every model, picture, sound,@level and video@made by the generator\n"
    "\n"
    "Thank you for playing\n";

void writeCredits(GenContext& ctx) {
  for (const auto& [name, rows] : kGlyphs) writeGlyph(ctx, name, rows);
  ctx.writeData("credits\\credits.ini", "[fonts]\n");
  ctx.writeData("credits\\credits.txt", writeMaterialList({{"part_metal", "kvmetal"}}, "credits letter materials"));
  // Loose beside the packs, so a player can write credits of their own.
  ctx.writeLoose("credits.dat", kCreditsText);
}
}  // namespace

// After the robot parts, whose metal texture the letters share.
GEN_STEP(credits, 56, writeCredits);
