// The video player: decoding through the platform's video reader, the 16-bit conversion straight into the
// visible surface, the sound through a streaming ring of the sound device, and the .dsc captions.
#include "frontend/avi.h"
#include "frontend/frontend.h"

#include "core/adjust.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/screen_pixel.h"
#include "core/sound/sound.h"
#include "core/sound/streams.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "platform/input.h"
#include "platform/key_state.h"
#include "platform/platform.h"
#include "platform/sound_device.h"
#include "platform/video_file.h"
#include "render/render.h"
#include "ui/door.h"
#include "ui/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

int32_t disable_avi = 0;
int32_t avi_error = 0;
IntAdjustable adjDisableAvi("disable_avi", &disable_avi);
IntAdjustable adjAviError("avi_error", &avi_error);

namespace {
constexpr int SCREEN_W = 640, SCREEN_H = 480;
constexpr uint32_t SOUND_RING_BYTES = 352800;
constexpr int DSC_LINE = 1024;

int aviState = 1;
bool colourTablesBuilt = false;
uint16_t blueTable[256], greenTable[256], redTable[256];
AviFrameHook frameHook = nullptr;

// The captions of the playback: gAviCaptionCount records in a block of the game allocator.
AviCaption* gAviCaptions = nullptr;
int32_t gAviCaptionCount = 0;
int gAviNextCaption = 0;

void freePlaybackCaptions() {
  AviCaptionTable table;
  table.captions = gAviCaptions;
  table.count = gAviCaptionCount;
  freeAviCaptions(&table);
  gAviCaptions = nullptr;
  gAviCaptionCount = 0;
}
bool fadingIn = false, fadingOut = false;
int fadeStart = 0;
int captionY = 0;

// The leading decimal number of seconds (blanks before it, a sign and a fraction allowed). False when the
// line does not start with one.
bool leadingSeconds(const char* s, double* seconds) {
  while (*s == ' ' || *s == '\t') ++s;
  const char* p = s;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  bool any = p > digits;
  if (*p == '.') {
    ++p;
    const char* frac = p;
    while (*p >= '0' && *p <= '9') ++p;
    any = any || p > frac;
  }
  if (!any) return false;
  *seconds = std::strtod(std::string(s, p).c_str(), nullptr);
  return true;
}

void buildColourTables() {
  for (int v = 0; v < 256; ++v) {
    blueTable[v] = static_cast<uint16_t>((v >> gBlueLoss) << gBlueShift);
    greenTable[v] = static_cast<uint16_t>((v >> gGreenLoss) << gGreenShift);
    redTable[v] = static_cast<uint16_t>((v >> gRedLoss) << gRedShift);
  }
  colourTablesBuilt = true;
}

void drawCaption(int index, int intensity) {
  if (index < 0 || index >= gAviCaptionCount) return;
  gFontEusml1.PrintCenteredFaded(320, captionY, gAviCaptions[index].text, intensity, 3);
}

// One caption step per shown frame: a new caption first fades the old one out, then fades in itself.
void drawAviCaption(int32_t time, int frame) {
  if (gAviNextCaption < gAviCaptionCount && time >= gAviCaptions[gAviNextCaption].time) {
    ++gAviNextCaption;
    fadingIn = fadingOut = true;
    fadeStart = frame;
  }
  if (fadingOut && gAviNextCaption > 1) {
    int intensity = 255 - 64 * (frame - fadeStart);
    if (intensity < 0) {
      intensity = 0;
      fadingOut = false;
      fadeStart = frame;
    }
    drawCaption(gAviNextCaption - 2, intensity);
    return;
  }
  int d = 64 * (frame - fadeStart);
  const bool wasFadingIn = fadingIn;
  if (d > 255) {
    fadingIn = false;
    d = 255;
  }
  if (!wasFadingIn && 64 * (frame - fadeStart) <= 255) return;
  if (d == 0 || gAviNextCaption == 0) return;
  drawCaption(gAviNextCaption - 1, d);
}

// The sound ring: the device takes each half of it when the other half starts playing, so a half is
// refilled as soon as the play position has left it.
struct AviSound {
  SoundDevice* device = nullptr;
  uint32_t buffer = 0, voice = 0;
  int lastHalf = 0;
  bool started = false;
  std::vector<int16_t> block;

  void fillHalf(VideoReader& video, int half) {
    const int frames = static_cast<int>(SOUND_RING_BYTES / 2 / 2);
    block.assign(static_cast<size_t>(frames), 0);
    // Silence where the sound has ended: the looping ring must not play its old half again. The reader
    // gives fewer frames also when a read fails, which leaves silence in the same way.
    video.readAudio(block.data(), frames);
    device->writeBuffer(buffer, static_cast<uint32_t>(half) * (SOUND_RING_BYTES / 2), block.data(),
                        SOUND_RING_BYTES / 2);
  }

  bool start(VideoReader& video) {
    device = soundOutputDevice();
    const VideoInfo& info = video.info();
    if (!device || !info.hasAudio) return false;
    buffer = device->createStreamBuffer(SOUND_RING_BYTES, static_cast<uint32_t>(info.audioRate), 16);
    voice = buffer ? device->createVoice(buffer) : 0;
    if (!voice) {
      if (buffer) device->releaseBuffer(buffer);
      buffer = 0;
      return false;
    }
    fillHalf(video, 0);
    fillHalf(video, 1);
    lastHalf = 0;
    started = false;
    return true;
  }

  // Once per shown frame: the half the play position has left is refilled; the ring starts playing, in a
  // loop, at the first frame step, once its sound is written.
  void topUp(VideoReader& video) {
    if (!voice) return;
    const int half = device->position(voice) >= SOUND_RING_BYTES / 2 ? 1 : 0;
    if (half != lastHalf) {
      fillHalf(video, lastHalf);
      lastHalf = half;
    }
    if (!started) {
      device->play(voice, true);
      started = true;
    }
  }

  void stop() {
    if (!voice) return;
    debugLog("deleting dsBuffer\n");
    device->stop(voice);
    device->releaseVoice(voice);
    device->releaseBuffer(buffer);
    voice = buffer = 0;
  }
};

void blackPages() {
  for (int i = 0; i < 2; ++i) {
    clearFrame();
    presentFrame();
  }
}

void loadCaptions(const char* descriptorName) {
  freePlaybackCaptions();
  if (!descriptorName) return;
  VfsFile f(descriptorName, "rb");
  if (!f.IsOpen()) return;
  std::string text;
  char chunk[4096];
  // Whatever the count line claims, no more is read than the captions the table may hold could fill.
  const size_t limit = static_cast<size_t>(AVI_CAPTIONS_MAX + 1) * DSC_LINE;
  while (!f.Eof() && text.size() < limit) {
    const long before = f.Tell();
    f.Read(chunk, sizeof chunk);
    const long got = f.Tell() - before;
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  f.Close();
  AviCaptionTable table;
  const int r = parseAviDescriptor(text.data(), text.size(), &table);
  gAviCaptions = table.captions;
  gAviCaptionCount = table.count;
  if (r == AVI_DSC_BAD_FORMAT) quitOnError("Bad file format (.dsc)");
  if (r == AVI_DSC_BAD_FORMAT2) quitOnError("Bad file format (2) (.dsc)");
  if (r == AVI_DSC_OUT_OF_MEMORY) quitOnError("Out of memory (.dsc)");
}

struct Placement {
  int x, y, lineShift, width, rows;
};

// Shows frame `frameNo`: 1 to go on, 0 when the playback is over.
int decodeVideoFrame(VideoReader& video, AviSound& sound, std::vector<uint8_t>& dstBuffer, const Placement& at,
                     int* frameNo, uint32_t playStart, double fps) {
  sound.topUp(video);
  const VideoInfo& info = video.info();
  if (platIsHeadless()) {
    // Nobody watches a headless run: every frame is shown, one after the other, without waiting.
    *frameNo += 1;
  } else {
    int target;
    // An early frame is waited for by spinning on the tick count: a sleep may overshoot by a scheduler tick.
    while ((target = static_cast<int>(std::lrint((platTicks() - playStart) * fps / 1000.0))) <= *frameNo) {
    }
    *frameNo = target;
  }
  if (*frameNo >= info.frameCount) return 0;  // the stream has no frame of that number
  if (!lockVideoFrame()) return 1;
  if (!video.readFrame(*frameNo, dstBuffer.data())) {
    debugLog("AVIStreamRead(videoStream,frameNo,1,buffer,BUF_SIZE,&byteCnt,NULL) failed\n");
    unlockVideoFrame();
    return 0;
  }
  uint8_t* base = reinterpret_cast<uint8_t*>(gScreenPtr) + at.y * gScreenPitch + 2 * at.x;
  for (int r = 0; r < at.rows; ++r) {
    uint16_t* d = reinterpret_cast<uint16_t*>(base + static_cast<ptrdiff_t>(r) * gScreenPitch * (1 << at.lineShift));
    const uint8_t* s = dstBuffer.data() + static_cast<size_t>(r) * info.width * 3;
    for (int i = 0; i < at.width; ++i, s += 3) d[i] = blueTable[s[0]] | greenTable[s[1]] | redTable[s[2]];
  }
  drawAviCaption(static_cast<int32_t>(std::lrint(*frameNo * 10000000.0 / fps)), *frameNo);
  unlockVideoFrame();
  if (frameHook) frameHook(*frameNo);
  return 1;
}

// The frame loop of an opened video; returns the playback's aviState.
int runFrames(VideoReader& video, AviSound& sound, const Placement& at) {
  const VideoInfo& info = video.info();
  const double fps = static_cast<double>(info.rate) / info.scale;
  std::vector<uint8_t> dstBuffer(static_cast<size_t>(info.width) * info.height * 3);
  int frameNo = 0;
  const uint32_t playStart = platTicks();
  int r = 1;
  // A quit request (the window's close, a termination signal) stops the video as the skip keys do; it
  // stays waiting for the loop that reads messages next.
  while (r == 1 && !platAsyncKeyDown(KEY_ESCAPE) && !platAsyncKeyDown(KEY_SPACE) && !platQuitWaiting())
    r = decodeVideoFrame(video, sound, dstBuffer, at, &frameNo, playStart, fps);
  return r;
}
}  // namespace

void freeAviCaptions(AviCaptionTable* table) {
  freeMemory(table->captions);
  table->captions = nullptr;
  table->count = 0;
}

int parseAviDescriptor(const char* text, size_t size, AviCaptionTable* out) {
  freeAviCaptions(out);
  size_t pos = 0;
  char line[DSC_LINE];
  int count = 0;
  if (!readBufferLine(text, size, &pos, line, sizeof(line)) || std::strncmp(line, "no=", 3) != 0) return AVI_DSC_BAD_FORMAT;
  {
    const char* p = line + 3;
    while (*p == ' ' || *p == '\t') ++p;  // "no= 3" is a count too
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    if (*p < '0' || *p > '9') return AVI_DSC_BAD_FORMAT;
    long n = 0;
    while (*p >= '0' && *p <= '9' && n <= AVI_CAPTIONS_MAX) n = n * 10 + (*p++ - '0');
    // A negative count names no caption; a huge one is cut to what the table holds.
    count = negative ? 0 : static_cast<int>(std::min<long>(n, AVI_CAPTIONS_MAX));
  }
  if (count == 0) return AVI_DSC_OK;
  out->captions = static_cast<AviCaption*>(
      tryAllocMemory(static_cast<size_t>(count) * sizeof(AviCaption), "avi", __LINE__));
  if (!out->captions) return AVI_DSC_OUT_OF_MEMORY;
  for (int i = 0; i < count; ++i) {
    // A file that ends before its count is reached has no more captions.
    if (!readBufferLine(text, size, &pos, line, sizeof(line))) break;
    double seconds = 0;
    if (!leadingSeconds(line, &seconds)) {
      freeAviCaptions(out);
      return AVI_DSC_BAD_FORMAT;
    }
    const char* arrow = std::strstr(line, "->");
    if (!arrow) {
      freeAviCaptions(out);
      return AVI_DSC_BAD_FORMAT2;
    }
    AviCaption& c = out->captions[out->count];
    c = AviCaption{};
    // Whole seconds, halves to even; a time past the 32-bit range of 100-ns units never comes.
    const double whole = std::nearbyint(seconds) * 10000000.0;
    c.time = whole >= 2147483647.0 ? INT32_MAX : whole <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(whole);
    std::strncpy(c.text, arrow + 2, sizeof c.text - 1);
    c.text[sizeof c.text - 1] = 0;
    ++out->count;
  }
  return AVI_DSC_OK;
}

void setAviFrameHook(AviFrameHook hook) { frameHook = hook; }

void resetAviPlayer() {
  aviState = 1;
  freePlaybackCaptions();
  gAviNextCaption = 0;
  fadingIn = fadingOut = false;
  fadeStart = 0;
}

int playAvi(const char* path, int lineShift, int x, int y, const char* descriptorName, int captionLine) {
  if (disable_avi) return 0;
  if (!colourTablesBuilt) buildColourTables();
  setMusicMode(MUSIC_NONE, 0);
  waitForDoor();
  loadCaptions(descriptorName);
  lineShift = lineShift ? 1 : 0;
  x &= ~3;
  captionY = captionLine;
  gAviNextCaption = 0;
  blackPages();
  // The prefix is avi.dat's first line without its line end; prefix and name together stay a path.
  std::string prefix = gVideoPathPrefix;
  while (!prefix.empty() && (prefix.back() == '\n' || prefix.back() == '\r')) prefix.pop_back();
  const std::string tmp = (prefix + path).substr(0, 1023);
  debugLog("Opening avi: %s\n", tmp.c_str());
  std::string error;
  bool ok = false;
  AviSound sound;
  std::unique_ptr<VideoReader> video = VideoReader::open(path, &error);
  if (!video) {
    debugLog("Local file not found...\n");
    video = VideoReader::open(tmp.c_str(), &error);
  }
  if (!video) {
    debugLog("AVIFileOpen(&aviFile,tmp,OF_SHARE_DENY_WRITE,NULL) failed\n");
    debugLog("avi error\n");
  } else {
    const VideoInfo& info = video->info();
    const int noAviSound = info.hasAudio ? 0 : 1;
    debugLog("Video stream - size: %d, (%d,%d)x(%d,%d), bufSize: %d, name: %s\n", info.frameCount, 0, 0, info.width,
             info.height, info.width * info.height * 3, path);
    debugLog("%s = %d\n", "noAviSound", noAviSound);
    const double fps = static_cast<double>(info.rate) / info.scale;
    debugLog("%s = %f\n", "fps", fps);
    debugLog("%s = %d\n", "nextFrameTime", static_cast<int>(std::lrint(1000.0 / fps)));
    Placement at{x, y, lineShift, 0, 0};
    if (x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H) {
      at.width = std::min(info.width, SCREEN_W - x);
      at.rows = std::min(info.height, (SCREEN_H - y) >> lineShift);
    }
    if (at.width % 16) quitOnError("Avi size must be 16-aligned\n");
    if (!noAviSound) {
      debugLog("Audio stream - size: %d, bufSize: %d, name: %s\n", static_cast<int>(info.audioLength), 0, path);
      debugLog("%s = %d\n", "bytesPerSample", 2);
      // The size the device reports it made, not the size asked for.
      if (sound.start(*video))
        debugLog("Sound buffer created successfully, size: %d\n", static_cast<int>(sound.device->bufferBytes(sound.buffer)));
      else debugLog("Sound buffer creation failed\n");
    }
    debugLog("playback (%d,%d)\n", info.width, info.height);
    aviState = runFrames(*video, sound, at);
    ok = true;
    debugLog("playback successful\n");
  }
  sound.stop();
  blackPages();
  video.reset();
  // The keys that stopped the video have done their work: the next loop does not see them again.
  platDiscardInput();
  if (ok) debugLog("AVI played successfully. Skipped frames no: %d,  aviState: %d\n", 0, aviState);
  else debugLog("AVI Error, avs: %d\n", aviState);
  freePlaybackCaptions();
  return aviState + 1;
}
