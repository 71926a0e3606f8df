// The end of a campaign level: statistics, records from hiscores.dat, bonuses, the statistics screen and
// the campaign steps of a level start.
#include "frontend/end_of_level.h"
#include "frontend/intro.h"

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
// A hiscores.dat larger than this is not ours.
constexpr size_t HISCORES_MAX_BYTES = 16384;
constexpr int HEADER_MAX = 99;
// Key presses this early on the statistics screen still belong to the level (the press that ended it).
constexpr int STATISTICS_SCREEN_DEAF_FRAMES = 15;

// Reads a decimal number of at most 9 digits (so it always fits an int32).
bool readNumber(const char*& p, const char* end, int32_t* value) {
  int32_t v = 0;
  int digits = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    if (++digits > 9) return false;
    v = v * 10 + (*p - '0');
    ++p;
  }
  *value = v;
  return digits > 0;
}

bool readLiteral(const char*& p, const char* end, const char* text) {
  const size_t n = std::strlen(text);
  if (static_cast<size_t>(end - p) < n || std::memcmp(p, text, n) != 0) return false;
  p += n;
  return true;
}

// "side a N: T E L" (the level number N is not used: the line's position decides the level).
bool parseRecordLine(const char* p, const char* end, const char* prefix, int32_t* t, int32_t* e, int32_t* l) {
  int32_t n = 0;
  if (!readLiteral(p, end, prefix) || !readNumber(p, end, &n) || !readLiteral(p, end, ": ")) return false;
  if (!readNumber(p, end, t) || !readLiteral(p, end, " ") || !readNumber(p, end, e) || !readLiteral(p, end, " ") ||
      !readNumber(p, end, l))
    return false;
  while (p < end && (*p == ' ' || *p == '\r')) ++p;
  return p == end && *e <= 100 && *l <= MAIN_BASE_LIVES;
}

int32_t addMoney(int32_t money, int32_t bonus) {
  const long long sum = static_cast<long long>(money) + bonus;
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

int recordIndex(int side, int level) {
  if (side < 0 || side > 1 || level < 0 || level >= HIGH_SCORE_LEVELS) return -1;
  return side * HIGH_SCORE_LEVELS + level;
}

void formatDollars(char* out, size_t size, long long amount) {
  if (size < 2) return;
  out[0] = '$';
  formatMoney(out + 1, size - 1, amount);
}

void formatTime(char* out, size_t size, int32_t seconds) {
  if (seconds < 0) seconds = 0;
  std::snprintf(out, size, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// One row of the table: what the level gave, the record and the bonus.
void printRecordRow(int y, const char* label, const char* mine, const char* record, int32_t bonus) {
  char money[32];
  formatDollars(money, sizeof money, bonus);
  printShadowed(gFontEusml1, 90, y, label);
  printShadowed(gFontEusml1, 300, y, mine);
  printShadowed(gFontEusml1, 400, y, record);
  printShadowed(gFontEusml1, 490, y, money);
}

// Waits for a key or a click over the statistics; false when the program is asked to quit.
bool runStatisticsScreen() {
  for (int frame = 0;; ++frame) {
    InputMessage m;
    while (peekInputMessage(&m, true)) {
      if (m.message == MSG_QUIT) return false;
      if (frame >= STATISTICS_SCREEN_DEAF_FRAMES && (m.message == MSG_KEYDOWN || m.message == MSG_LBUTTONDOWN))
        return true;
    }
    drawLevelStatisticsScreen();
    ++gFrameCounter;
    presentFrame();
    updateFps();
  }
}
}  // namespace

bool parseHiscores(const char* data, size_t size, HighScoreTable* out) {
  if (!data || size > HISCORES_MAX_BYTES) return false;
  HighScoreTable t;
  const char* p = data;
  const char* end = data + size;
  int line = 0;
  while (line < 1 + HIGH_SCORE_ENTRIES) {
    if (p >= end) return false;
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!eol) return false;
    if (std::memchr(p, '\0', static_cast<size_t>(eol - p))) return false;
    if (line == 0) {
      if (eol - p > HEADER_MAX) return false;
    } else {
      const int k = line - 1;
      const char* prefix = k < HIGH_SCORE_LEVELS ? "side a " : "side b ";
      if (!parseRecordLine(p, eol, prefix, &t.time[k], &t.efficiency[k], &t.lives[k])) return false;
    }
    p = eol + 1;
    ++line;
  }
  *out = t;
  return true;
}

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
  gHighScores = HighScoreTable{};
  VfsFile f("hiscores.dat", "rb");
  if (!f.IsOpen()) {
    debugLog("No hiscores.dat: every mission record is 0\n");
    return;
  }
  const long size = f.Size();
  std::string bytes;
  if (size > 0 && static_cast<size_t>(size) <= HISCORES_MAX_BYTES) {
    bytes.resize(static_cast<size_t>(size));
    if (!f.ReadExact(bytes.data(), static_cast<int>(size))) bytes.clear();
  }
  if (!parseHiscores(bytes.data(), bytes.size(), &gHighScores))
    debugLog("hiscores.dat is damaged: it is not used, every mission record is 0\n");
}

void resetLevelStatistics() {
  int32_t own = 0, enemy = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner == human_player_nr) ++own;
    else if (r->owner == 1 - human_player_nr) ++enemy;
  }
  resetRobotStatistics();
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
  if (ownRobots > 0) {
    const int32_t kept = ownLost > ownRobots ? 0 : ownRobots - ownLost;
    efficiency = static_cast<int32_t>(static_cast<long long>(kept) * 100 / ownRobots);
  }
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

void drawLevelStatisticsScreen() {
  drawMenuBackdrop();
  drawMenuPanel(48, 40, 15, 10, ramka_r, ramka_g, ramka_b, ramka_alpha);
  drawMenuFrame(48, 40, 15, 10);
  if (!lockFrame()) return;
  const LevelStatistics& s = gLevelStatistics;
  const int k = recordIndex(gdata.side, s.level);
  char text[96], record[32], bonus[32];
  printShadowedCentred(gFontEusml2, 320, 72, "MISSION ACCOMPLISHED");
  std::snprintf(text, sizeof text, "Side %c, mission %d", gdata.side == 1 ? 'B' : 'A', s.level + 1);
  printShadowedCentred(gFontEusml1, 320, 104, text);
  printShadowed(gFontEusml1, 300, 140, "mission");
  printShadowed(gFontEusml1, 400, 140, "record");
  printShadowed(gFontEusml1, 490, 140, "bonus");

  formatTime(text, sizeof text, s.playingTime);
  formatTime(record, sizeof record, k >= 0 ? gHighScores.time[k] : 0);
  printRecordRow(170, "Playing time", text, record, s.timeBonus);
  std::snprintf(text, sizeof text, "%d %%", s.efficiency);
  std::snprintf(record, sizeof record, "%d %%", k >= 0 ? gHighScores.efficiency[k] : 0);
  printRecordRow(198, "Efficiency", text, record, s.efficiencyBonus);
  std::snprintf(text, sizeof text, "%d of %d", s.mainBaseLives, MAIN_BASE_LIVES);
  std::snprintf(record, sizeof record, "%d", k >= 0 ? gHighScores.lives[k] : 0);
  printRecordRow(226, "Base lives", text, record, s.livesBonus);

  std::snprintf(text, sizeof text, "Your robots: %d built, %d lost", gRobotsProducedHuman, gHumanDeaths);
  printShadowed(gFontEusml1, 90, 268, text);
  std::snprintf(text, sizeof text, "Enemy robots: %d met, %d destroyed", gRobotsProducedOther, gOtherDeaths);
  printShadowed(gFontEusml1, 90, 292, text);
  std::snprintf(text, sizeof text, "Shots fired: %d yours, %d theirs", gHumanShots, gOtherShots);
  printShadowed(gFontEusml1, 90, 316, text);

  formatDollars(bonus, sizeof bonus, static_cast<long long>(s.timeBonus) + s.efficiencyBonus + s.livesBonus);
  std::snprintf(text, sizeof text, "Bonus: %s", bonus);
  printShadowed(gFontEusml2, 90, 352, text);
  formatDollars(bonus, sizeof bonus, gdata.money);
  std::snprintf(text, sizeof text, "Funds: %s", bonus);
  printShadowed(gFontEusml2, 340, 352, text);
  printShadowedCentred(gFontEusml1, 320, 398, "Press any key to go on");
  unlockFrame();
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

void startGameCampaignSteps() {
  gShopOrdered = 0;
  clearCameraViews();
  showHint("You can move around by using cursor keys on your keyboard.");
  gTutorialStage = 1;
  gGameMusicPending = true;
  // The last level opens with the aliens video.
  if (gdata.level == 15) gAliensVideoPending = 1;
  gInGame = 1;
  resetLevelStatistics();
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
  debugLog("Level %d won: %d s, efficiency %d %%, base lives %d, bonuses %d %d %d; next level %d\n", gdata.level,
           playingTime, gLevelStatistics.efficiency, lives, gLevelStatistics.timeBonus,
           gLevelStatistics.efficiencyBonus, gLevelStatistics.livesBonus, next);
  const bool goOn = runStatisticsScreen();
  gdata.level = next;
  showLevelTitle(next);
  // The campaign is won: its ending plays before the menu says so.
  if (goOn && next == 16) playOutroVideo();
  abortGame();
  // Taken after the robots were deleted: a robot's kills count for the best shooter when it goes.
  keepLevelCounts();
  gCampaignMenu = 1;
  return goOn ? GUI_MODE_MENU : GUI_MODE_QUIT;
}

int RunMultiplayerQuit() {
  leaveNetworkGame();
  // The figures are taken now: the menu replaces the level before the statistics screen opens.
  noteMultiplayerStats();
  gShowNetResults = 1;
  gInGame = 2;
  return GUI_MODE_MENU;
}
