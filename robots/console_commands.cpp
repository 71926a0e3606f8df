// The console commands of robots, players, production and the part catalogue tessel.ini.
#include "battlefield/height_grids.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/log.h"
#include "robots/console_commands.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"
#include "robots/robot_boosters.h"
#include "robots/robot_head.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {
// The part catalogue: each set command writes its new value here as well as into the loaded
// definitions.
const char* const CATALOGUE = "tessel.ini";

// Writes one number into a section of the catalogue; a failed write is reported, the memory keeps it.
void writeCatalogueInt(const char* section, const char* key, int value) {
  if (!WriteIniInt(CATALOGUE, section, key, value)) consolePrintf("Cannot write %s\n", CATALOGUE);
}

// A single number argument: a missing or unreadable one reads as 0.
int intArgument(const char* argument) {
  int n = 0;
  parseConsoleInt(argument, &n);
  return n;
}

// Calls f on each robot of the global list whose selected flag is set, in list order.
template <typename F>
void forSelected(F f) {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->selected) f(r);
}

// Without an argument every player's robots; an argument that is not a number names player 0.
void selectRobots(const char* argument, uint8_t selected) {
  // Only an empty string means all. A lone space is an argument, so it reads as player 0 like any
  // other non-number.
  const bool all = *argument == 0;
  const int player = intArgument(argument);
  for (Robot* r = gRobots; r; r = r->next)
    if (all || r->owner == player) r->selected = selected;
}

// One pass over all robots. The sum is 64-bit so that many high energies cannot overflow it. With
// no robots, the minimum and maximum print their start values 1000000 and 0, and the average
// prints 0.
void cmdShowStatistics(const char*) {
  int total = 0, selected = 0;
  long long sum = 0;
  int minEnergy = 1000000, maxEnergy = 0;
  for (Robot* r = gRobots; r; r = r->next) {
    ++total;
    if (r->selected) ++selected;
    sum += r->energy;
    if (r->energy < minEnergy) minEnergy = r->energy;
    if (r->energy > maxEnergy) maxEnergy = r->energy;
  }
  consolePrintf("STATISTICS\n");
  consolePrintf("Total robots: %d Selected robots: %d Free objects: %d\n", total, selected, freeObjectCount());
  consolePrintf("Min energy: %d Max energy: %d Average energy: %d\n", minEnergy, maxEnergy,
                total ? static_cast<int>(sum / total) : 0);
}

void cmdDoDamage(const char* argument) {
  int n = intArgument(argument);
  // No number, an unreadable one or 0 gives one point of damage; negative numbers pass through
  // unchanged.
  if (n == 0) n = 1;
  forSelected([n](Robot* r) { r->TakeDamage(nullptr, n); });
}

// boostSpeed, boostWeapon: the byte becomes the value, 1 without one; boostDefense: 300 without one.
void boostSelected(const char* argument, void (*set)(Robot*, int32_t), int32_t missing) {
  // The default applies only to an empty argument; a word that is present but not a number gives
  // 0.
  const int n = *argument ? intArgument(argument) : missing;
  forSelected([&](Robot* r) { set(r, n); });
}

void cmdShoot(const char* argument) {
  // Anything but three comma-separated numbers prints the usage and shoots nothing. The fourth
  // component stays 0.
  float point[4] = {0, 0, 0, 0};
  if (std::sscanf(argument, "%f,%f,%f", &point[0], &point[1], &point[2]) != 3) {
    consolePrintf("Usage: shoot x,y,z\n");
    return;
  }
  forSelected([&](Robot* r) {
    // Selected robots without a head are skipped.
    if (r->head) r->head->ShootAtPoint(point);
  });
}

// The file reader's bound holds for the console's values too: past it the squared range overflows.
int clampedShootRange(int range) {
  return std::clamp(range, 0, static_cast<int>(SHOOT_RANGE_LIMIT));
}

void printRobotLine(const Robot* r) {
  // Number and owner, then the class names of head and legs, empty for a missing part.
  consolePrintf("%d/%d %s/%s\n", r->number, r->owner, r->head ? r->head->className : "",
                r->legs ? r->legs->className : "");
}

const char* behaviourName(int behaviour) {
  // Values outside 0..11 print "unknown" instead of indexing past the names.
  return behaviour >= 0 && behaviour < 12 ? kBehaviorNames[behaviour] : "unknown";
}

void cmdRlog(const char*) {
  forSelected([](Robot* r) {
    printRobotLine(r);
    // The whole ring, newest first; an unwritten entry prints its number alone.
    for (int i = 0; i < ROBOT_LOG_ENTRIES; ++i) {
      const char* line = r->debug_log.Line(i);
      consolePrintf("%d. %s", i + 1, line ? line : "");
    }
    consolePrintf("--------------------------------\n");
  });
}

void cmdWalkDump(const char*) {
  forSelected([](Robot* r) {
    printRobotLine(r);
    // A robot without legs prints route -1.
    consolePrintf("legs->cur_route = %d\n", r->legs ? r->legs->cur_route : -1);
    consolePrintf("behavior = %s\n", behaviourName(r->behavior));
  });
}

void cmdShowFrames(const char*) {
  forSelected([](Robot* r) {
    consolePrintf("head = %d legs = %d\n", r->head ? r->head->frame : 0, r->legs ? r->legs->frame : 0);
  });
}

void cmdDumpHgt(const char*) {
  forSelected([](Robot* r) {
    if (!r->legs) return;
    // The centre of the cell: cell * 200 + 100 world units, one height sample per 50.
    int c = (r->legs->cell.x * 200 + 100) / 50, row = (r->legs->cell.y * 200 + 100) / 50;
    // Example: cell (3, 5) gives column 14 and row 22, and the sample index is row *
    // HEIGHT_GRID_SIZE + column. A cell off the grid prints nothing.
    if (c < 0 || row < 0 || c >= HEIGHT_GRID_SIZE || row >= HEIGHT_GRID_SIZE) return;
    int i = row * HEIGHT_GRID_SIZE + c;
    consolePrintf("%f %f\n", gHeightTop[i], gHeightBottom[i]);
  });
}

void cmdPlayer(const char* argument) {
  int n = intArgument(argument);
  // The number must name an existing player slot; an unreadable argument tries player 0.
  if (n >= 0 && n < PLAYER_COUNT && gPlayers[n]) {
    human_player_nr = n;
    consolePrintf("You are currently playing as player %d\n", n);
  } else {
    consolePrintf("Cannot find player: %d\n", n);
  }
}

void cmdMakeAlien(const char*) {
  // The alien parts are catalogue entry 16. A refusal (too few funds, a full queue, a smaller catalogue
  // without them) leaves nothing enqueued and says nothing.
  enqueueRobot(human_player_nr, 16, 16, -1);
}

// Needs exactly one selected robot. The range is clamped and announced before the head is checked,
// so a headless robot gets the message but no change.
void cmdSetRange(const char* argument) {
  int count = 0;
  Robot* one = nullptr;
  forSelected([&](Robot* r) {
    ++count;
    one = r;
  });
  if (count == 0) {
    consolePrintf("Nothing selected. Cannot set range.\n");
    return;
  }
  if (count > 1) {
    consolePrintf("More than one unit selected. Cannot set range.\n");
    return;
  }
  const int n = clampedShootRange(intArgument(argument));
  consolePrintf("Setting shooting range of selected robot to %d\n", n);
  if (!one->head) return;
  HeadDefinition* def = one->head->Def();
  // The change goes to the head's definition. Its catalogue section is named by the definition's
  // own catalogue index, e.g. Head7.
  def->ShootRange = static_cast<float>(n);
  char section[20];
  std::snprintf(section, sizeof section, "Head%d", def->catalogueIndex);
  writeCatalogueInt(section, "ShootRange", n);
}

void printHead(int i) {
  const HeadDefinition* d = gHeadDefs[i];
  consolePrintf("Head%d, Class %s, Range %.0f ReloadTime %d BoosteredReloadTime %d\n", i, d->Class, d->ShootRange,
                d->ReloadTime, d->BoosteredReloadTime);
}

// Without an argument every head; any argument names one head (one that is not a number, head 0).
void cmdShowHeads(const char* argument) {
  // An argument of only spaces and tabs counts as none and lists every head.
  if (argument && argument[std::strspn(argument, " \t")]) {
    const int n = intArgument(argument);
    // A number outside the catalogue prints an error instead of indexing past gHeadDefs.
    if (isValidHeadIndex(n)) printHead(n);
    else consolePrintf("Bad parameters!\n");
    return;
  }
  for (int i = 0; i < gHeadDefCount; ++i) printHead(i);
}

void cmdSetShootingRange(const char* argument) {
  char f[2][CONSOLE_FIELD_SIZE];
  // Fewer than two fields from splitConsoleArgument prints the usage and changes nothing.
  if (splitConsoleArgument(argument, f, 2) < 2) {
    consolePrintf("Usage: setShootingRange nr,range\nwhere nr is head number and range is desired range\n");
    return;
  }
  // An unreadable head number reads as 0, as every number does.
  const int nr = intArgument(f[0]);
  int range = 0;
  if (!isValidHeadIndex(nr)) {
    consolePrintf("Bad parameters!\n");
    return;
  }
  parseConsoleInt(f[1], &range);
  // The value is clamped before it goes to memory and file, so both hold the same number; a range
  // above SHOOT_RANGE_LIMIT is stored as the limit.
  range = clampedShootRange(range);
  gHeadDefs[nr]->ShootRange = static_cast<float>(range);
  char section[20];
  std::snprintf(section, sizeof section, "Head%d", nr);
  writeCatalogueInt(section, "ShootRange", range);
}

void cmdSetReloadTime(const char* argument) {
  char f[3][CONSOLE_FIELD_SIZE];
  if (splitConsoleArgument(argument, f, 3) < 3) {
    consolePrintf("Usage: setReloadTime nr,time1,time2\nwhere nr is head number and time1 is desired time, time2 is "
                  "boostered reload time\n");
    return;
  }
  const int nr = intArgument(f[0]);
  int t1 = 0, t2 = 0;
  if (!isValidHeadIndex(nr)) {
    consolePrintf("Bad parameters!\n");
    return;
  }
  // The two times are not bounded; an unreadable one becomes 0 and is saved as 0.
  parseConsoleInt(f[1], &t1);
  parseConsoleInt(f[2], &t2);
  // Memory changes first, so a failed file write only prints a message and the new times still
  // apply.
  gHeadDefs[nr]->ReloadTime = t1;
  gHeadDefs[nr]->BoosteredReloadTime = t2;
  char section[20];
  std::snprintf(section, sizeof section, "Head%d", nr);
  writeCatalogueInt(section, "ReloadTime", t1);
  writeCatalogueInt(section, "BoosteredReloadTime", t2);
}

void cmdSetShopLooping(const char* argument) {
  int kind = 0, nr = 0, begin = 0, end = 0;
  // All four numbers are required. sscanf gives -1 for an empty argument, which the message shows
  // as 0.
  int c = std::sscanf(argument, "%d,%d,%d,%d", &kind, &nr, &begin, &end);
  if (c < 4) {
    consolePrintf("Syntax error (c = %d)\n", c < 0 ? 0 : c);
    return;
  }
  PartDefinition* def = nullptr;
  const char* prefix = nullptr;
  // Kind 0 edits a head and 1 edits legs; any other kind returns without a message.
  if (kind == 0) {
    prefix = "Head";
    if (isValidHeadIndex(nr)) def = gHeadDefs[nr];
  } else if (kind == 1) {
    prefix = "Legs";
    if (isValidLegsIndex(nr)) def = gLegsDefs[nr];
  } else {
    return;
  }
  // The number indexes the catalogue: one outside it would write past the tables.
  if (!def) {
    consolePrintf("Bad parameters!\n");
    return;
  }
  def->ShopLoopBegin = begin;
  def->ShopLoopEnd = end;
  char section[20];
  // The section name follows the kind, e.g. Legs3 for kind 1 and number 3.
  std::snprintf(section, sizeof section, "%s%d", prefix, nr);
  writeCatalogueInt(section, "ShopLoopBegin", begin);
  writeCatalogueInt(section, "ShopLoopEnd", end);
}
}  // namespace

void registerRobotConsoleCommands() {
  // Each lambda fixes the arguments of a shared helper: selectAll and selectNone set the flag to 1
  // or 0, and the boost commands choose the setter and the default for an empty argument.
  registerConsoleCommand("selectAll", [](const char* a) { selectRobots(a, 1); });
  registerConsoleCommand("selectNone", [](const char* a) { selectRobots(a, 0); });
  registerConsoleCommand("showStatistics", cmdShowStatistics);
  registerConsoleCommand("doDamage", cmdDoDamage);
  registerConsoleCommand("rlog", cmdRlog);
  registerConsoleCommand("walkDump", cmdWalkDump);
  registerConsoleCommand("showFrames", cmdShowFrames);
  registerConsoleCommand("dumpHGT", cmdDumpHgt);
  registerConsoleCommand("player", cmdPlayer);
  registerConsoleCommand("makeAlien", cmdMakeAlien);
  registerConsoleCommand("setRange", cmdSetRange);
  registerConsoleCommand("showHeads", cmdShowHeads);
  registerConsoleCommand("setShootingRange", cmdSetShootingRange);
  registerConsoleCommand("setReloadTime", cmdSetReloadTime);
  registerConsoleCommand("setShopLooping", cmdSetShopLooping);
  registerConsoleCommand("boostSpeed", [](const char* a) { boostSelected(a, setSpeedBooster, 1); });
  registerConsoleCommand("boostWeapon", [](const char* a) { boostSelected(a, setWeaponBooster, 1); });
  registerConsoleCommand("boostDefense", [](const char* a) { boostSelected(a, setDefenceBooster, 300); });
  registerConsoleCommand("shoot", cmdShoot);
}

// A file-scope object built during static initialization with the registering function.
static ConsoleRegistration gRobotCommands(registerRobotConsoleCommands);
