// The end of a campaign level: statistics, records from hiscores.dat, bonuses and the campaign steps of
// a level start.
#include "frontend/end_of_level.h"
#include "frontend/intro.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/drawing_clock.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "frontend/bandit.h"
#include "frontend/frontend.h"
#include "frontend/menu.h"
#include "frontend/menu_screens.h"
#include "frontend/talk_choices.h"
#include "frontend/text_variables.h"
#include "logic/logic_loop.h"
#include "net/mp_stats.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "render/render.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/save_slots.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/shop.h"

LevelStatistics gLevelStatistics;
HighScoreTable gHighScores;
int32_t gAdvisorHasReport = 0;

namespace {
// hiscores.dat is read up to this size; a file of ours is a few hundred bytes.
constexpr size_t HISCORES_MAX_BYTES = 16384;
constexpr int HEADER_MAX = 99;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The file is read as a stream of patterns, each read going on where the last one stopped: a blank in
// a pattern skips any run of blanks and line ends, a number skips blanks first, and a character that
// does not fit stops the pattern there, unread.
struct RecordStream {
  const char* p;
  const char* end;

  void skipBlanks() {
    while (p < end && isBlank(*p)) ++p;
  }
  // A number of at most nine digits, so it always fits an int32; a longer one is passed over untaken.
  bool number(int32_t* value) {
    skipBlanks();
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
    int digits = 0;
    int32_t v = 0;
    while (q < end && *q >= '0' && *q <= '9') {
      if (++digits <= 9) v = v * 10 + (*q - '0');
      ++q;
    }
    if (digits == 0) return false;
    p = q;
    if (digits > 9) return false;
    *value = negative ? -v : v;
    return true;
  }
  // Reads the pattern "<prefix>%d: %d %d %d\n" (the level number is not used); the values it reaches go
  // into t, e and l, the others stay as they were. True when the whole pattern was read.
  bool record(const char* prefix, int32_t* t, int32_t* e, int32_t* l) {
    for (const char* c = prefix; *c; ++c) {
      if (isBlank(*c)) {
        skipBlanks();
      } else {
        if (p >= end || *p != *c) return false;
        ++p;
      }
    }
    int32_t level = 0;
    if (!number(&level)) return false;
    if (p >= end || *p != ':') return false;
    ++p;
    if (!number(t) || !number(e) || !number(l)) return false;
    skipBlanks();
    return true;
  }
};
}  // namespace

bool parseHiscores(const char* data, size_t size, HighScoreTable* out) {
  if (!data) return false;
  const size_t held = std::min(size, HISCORES_MAX_BYTES);
  // The header: a line of at most 99 characters (a longer one leaves its rest to the first record), up to
  // and including its line feed; carriage returns are passed over and not counted: counted as characters,
  // they cut a header of 98 before its line feed on a file with CR LF ends, and no record after it could
  // be read.
  size_t headerEnd = 0;
  for (int taken = 0; headerEnd < held && taken < HEADER_MAX;) {
    const char c = data[headerEnd++];
    if (c == '\n') break;
    if (c != '\r') ++taken;
  }
  RecordStream in{data + headerEnd, data + held};
  bool whole = true;
  for (int k = 0; k < HIGH_SCORE_ENTRIES; ++k)
    if (!in.record(k < HIGH_SCORE_LEVELS ? "side a " : "side b ", &out->time[k], &out->efficiency[k], &out->lives[k]))
      whole = false;
  return whole && size <= HISCORES_MAX_BYTES;
}

namespace {
int32_t addMoney(int32_t money, int32_t bonus) {
  const long long sum = static_cast<long long>(money) + bonus;
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

int recordIndex(int side, int level) {
  if (side < 0 || side > 1 || level < 0 || level >= HIGH_SCORE_LEVELS) return -1;
  return side * HIGH_SCORE_LEVELS + level;
}

}  // namespace

std::string formatHiscores(const HighScoreTable& table) {
  std::string s = "Korvane mission records: time in seconds, efficiency in percent, base lives\n";
  char line[80];
  for (int k = 0; k < HIGH_SCORE_ENTRIES; ++k) {
    std::snprintf(line, sizeof line, "side %c %d: %d %d %d\n", k < HIGH_SCORE_LEVELS ? 'a' : 'b',
                  k % HIGH_SCORE_LEVELS + 1, table.time[k], table.efficiency[k], table.lives[k]);
    s += line;
  }
  return s;
}

bool writeHiscores(const char* path, const HighScoreTable& table) {
  const std::string text = formatHiscores(table);
  return platWriteFileAtomic(path, text.data(), text.size());
}

void loadHiscores() {
  VfsFile f("hiscores.dat", "rb");
  // Without the file the time records become 0; the others keep what they hold (0 at start-up).
  if (!f.IsOpen()) {
    for (int32_t& t : gHighScores.time) t = 0;
    return;
  }
  const long size = f.Size();
  std::string bytes;
  if (size > 0) {
    bytes.resize(std::min(static_cast<size_t>(size), HISCORES_MAX_BYTES));
    if (!f.ReadExact(bytes.data(), static_cast<int>(bytes.size()))) bytes.clear();
  }
  // A damaged file gives what it holds whole; the records it does not reach stay as they were.
  parseHiscores(bytes.data(), bytes.size(), &gHighScores);
}

void resetLevelStatistics() {
  int32_t own = 0, enemy = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner == human_player_nr) ++own;
    else if (r->owner == 1 - human_player_nr) ++enemy;
  }
  // The level's counts start over; the per-player kills, losses and placings are the network
  // statistics', which a network level's start zeroes.
  gHumanDeaths = gOtherDeaths = 0;
  gHumanMinLifetime = gHumanMaxLifetime = gOtherMinLifetime = gOtherMaxLifetime = 0;
  gHumanMaxKills = gOtherMaxKills = 0;
  gHumanShots = gOtherShots = 0;
  gRobotsProducedHuman = own;
  gRobotsProducedOther = enemy;
  gLevelStatistics.startTick = drawingTicks();
  // The shop offers exactly the boosters that the campaign has bought.
  for (int i = 0; i < 9; ++i) gBoostersAvailable[i] = gdata.boosterOwned[i] ? '+' : '-';
  gBoostersAvailable[9] = '\0';
  const uint32_t now = platTicks();
  for (Robot* r = gRobots; r; r = r->next) r->creation_tick = now;
}

int32_t scoreWonLevel(int side, int level, int32_t playingTime, int32_t ownRobots, int32_t ownLost,
                      int32_t mainBaseLives) {
  const int k = recordIndex(side, level);
  const int32_t timeRecord = k >= 0 ? gHighScores.time[k] : 0;
  const int32_t efficiencyRecord = k >= 0 ? gHighScores.efficiency[k] : 0;
  const int32_t livesRecord = k >= 0 ? gHighScores.lives[k] : 0;
  LevelStatistics& s = gLevelStatistics;
  s.level = level;
  s.playingTime = playingTime;
  s.timeBonus = playingTime < timeRecord ? BONUS_BEATEN : playingTime == timeRecord ? BONUS_EQUALLED : 0;
  int32_t efficiency = 0;
  if (ownRobots > 0)
    efficiency = static_cast<int32_t>((static_cast<long long>(ownRobots) - ownLost) * 100 / ownRobots);
  s.efficiency = efficiency;
  s.efficiencyBonus = efficiency > efficiencyRecord ? BONUS_BEATEN : efficiency == efficiencyRecord ? BONUS_EQUALLED : 0;
  s.mainBaseLives = mainBaseLives;
  s.livesBonus = mainBaseLives > livesRecord ? BONUS_BEATEN : mainBaseLives == livesRecord ? BONUS_EQUALLED : 0;
  return s.timeBonus + s.efficiencyBonus + s.livesBonus;
}

int nextCampaignLevel(int level) {
  // The levels of a side are played in their order; after the last comes the end of the campaign.
  if (level < 0) return 0;
  return level >= 15 ? 16 : level + 1;
}

void levelTextFigures(LevelTextFigures* out) {
  const LevelStatistics& s = gLevelStatistics;
  out->playingTime = s.playingTime;
  out->timeBonus = s.timeBonus;
  out->mainBaseLives = s.mainBaseLives;
  out->livesBonus = s.livesBonus;
  out->efficiency = s.efficiency;
  out->efficiencyBonus = s.efficiencyBonus;
  // The records of the level before the campaign's current one (the level just won), whatever this run
  // played: after LOAD GAME, too, or before a win.
  const int k = recordIndex(gdata.side, gdata.level - 1);
  if (k >= 0) {
    out->timeRecord = gHighScores.time[k];
    out->efficiencyRecord = gHighScores.efficiency[k];
    out->livesRecord = gHighScores.lives[k];
  }
  out->robotsProduced = out->ownRobots = s.ownRobots;
  out->robotsLost = out->ownKilled = s.ownLost;
  out->enemyRobots = s.enemyRobots;
  out->enemiesKilled = s.enemiesKilled;
  out->ownLeastResistant = s.ownMinLifetime;
  out->ownMostResistant = s.ownMaxLifetime;
  out->enemyLeastResistant = s.enemyMinLifetime;
  out->enemyMostResistant = s.enemyMaxLifetime;
  out->ownBestShooter = s.ownMaxKills;
  out->enemyBestShooter = s.enemyMaxKills;
  out->ownShots = s.ownShots;
  out->enemyShots = s.enemyShots;
  out->banditPercentage = gBandit.percentage;
}

namespace {
void keepLevelCounts() {
  LevelStatistics& s = gLevelStatistics;
  s.ownRobots = gRobotsProducedHuman;
  s.ownLost = gHumanDeaths;
  s.enemyRobots = gRobotsProducedOther;
  s.enemiesKilled = gOtherDeaths;
  s.ownMinLifetime = gHumanMinLifetime;
  s.ownMaxLifetime = gHumanMaxLifetime;
  s.enemyMinLifetime = gOtherMinLifetime;
  s.enemyMaxLifetime = gOtherMaxLifetime;
  s.ownMaxKills = gHumanMaxKills;
  s.enemyMaxKills = gOtherMaxKills;
  s.ownShots = gHumanShots;
  s.enemyShots = gOtherShots;
}
}  // namespace

void startGameCampaignSteps(StartGameStage stage) {
  switch (stage) {
    case StartGameStage::BeforeLevelData:
      gShopOrdered = 0;
      break;
    case StartGameStage::Running:
      gInGame = 1;
      // The last level opens with the aliens video.
      if (gdata.level == 15) gAliensVideoPending = 1;
      resetLevelStatistics();
      clearCameraViews();
      break;
    case StartGameStage::CameraPlaced:
      showHint("You can move around by using cursor keys on your keyboard.");
      gTutorialStage = 1;
      gGameMusicPending = true;
      break;
  }
}

int RunEndOfLevel() {
  gInGame = 0;
  showHint(nullptr);
  if (gGameResult == 1) {
    abortGame();
    if (gdata.level == 15 && gRestartRequested == 0) playOutro2Video();
    return GUI_MODE_RELOADLEVEL;
  }
  gAdvisorHasReport = 1;
  for (Robot* r = gRobots; r; r = r->next) r->RecordLifetime();
  const int32_t playingTime = static_cast<int32_t>((drawingTicks() - gLevelStatistics.startTick) / 1000u);
  const int base = human_player_nr >= 0 && human_player_nr < MAIN_BASE_COUNT ? human_player_nr : 0;
  const int32_t lives = gMainBases[base].state == BASE_NONE ? 0 : gMainBases[base].lives;
  const int32_t bonus = scoreWonLevel(gdata.side, gdata.level, playingTime, gRobotsProducedHuman, gHumanDeaths, lives);
  gdata.money = addMoney(gdata.money, bonus);
  const int next = nextCampaignLevel(gdata.level);
  gdata.level = next;
  showLevelTitle(next);
  // The campaign is won: its ending plays before the menu says so.
  if (next == 16) playOutroVideo();
  abortGame();
  // Taken after the robots were deleted: a robot's kills count for the best shooter when it goes.
  keepLevelCounts();
  gCampaignMenu = 1;
  return GUI_MODE_MENU;
}

int RunMultiplayerQuit() {
  leaveNetworkGame();
  // The figures are taken now: the menu replaces the level before the statistics screen opens.
  noteMultiplayerStats();
  gShowNetResults = 1;
  gInGame = 2;
  return GUI_MODE_MENU;
}
