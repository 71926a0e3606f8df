// Streamed sound: long sounds played from an open file through a looping buffer refilled half by half.
#include "core/sound/sound_internal.h"
#include "core/sound/streams.h"

#include "core/log.h"
#include "platform/files.h"
#include "platform/sound_device.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace sound_state;

namespace {
std::vector<SoundStream> gStreams;

void removeStream(size_t i) {
  gStreams[i] = gStreams.back();
  gStreams.pop_back();
}

void releaseStream(SoundStream& s) {
  if (!device) return;
  if (s.voice) device->releaseVoice(s.voice);
  if (s.buffer) device->releaseBuffer(s.buffer);
  s.voice = s.buffer = 0;
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

uint8_t silenceOf(const SoundStream& s) { return s.bits == 8 ? 128 : 0; }

// Reads up to n bytes of sound data; a looping stream starts a new pass when its data runs out.
size_t readData(SoundStream& s, uint8_t* out, size_t n, bool loop) {
  size_t done = 0;
  while (done < n) {
    if (s.remaining == 0) {
      if (!loop || s.total == 0) break;  // with no data at all, new passes would never end
      s.remaining = s.total;
      std::fseek(s.file, static_cast<long>(s.dataStart), SEEK_SET);
    }
    size_t want = std::min<size_t>(n - done, s.remaining);
    size_t got = std::fread(out + done, 1, want, s.file);
    s.remaining -= static_cast<uint32_t>(got);
    done += got;
    if (got < want) break;  // a short read leaves the rest as it was
  }
  return done;
}
}  // namespace

int fillStreamHalf(SoundStream& s, uint32_t length, uint32_t offset) {
  if (!device || !s.buffer || !s.file || length == 0 || offset > s.bufferSize || length > s.bufferSize) return 0;
  // The data is read ahead of the ring's write; a refused write puts the file and the count back, so
  // no sound is used up by a refill that did not happen.
  const long readFrom = std::ftell(s.file);
  const uint32_t remainingBefore = s.remaining;
  std::vector<uint8_t> block(length, silenceOf(s));
  int wroteSilence = 0;
  if (s.looping) {
    readData(s, block.data(), length, true);
  } else {
    uint32_t toRead = std::min(length, s.remaining);
    readData(s, block.data(), toRead, false);
    wroteSilence = toRead < length ? 1 : 0;
  }
  // The range may wrap past the buffer's end into its start.
  uint32_t first = std::min(length, s.bufferSize - offset);
  if (!device->writeBuffer(s.buffer, offset, block.data(), first) ||
      (first < length && !device->writeBuffer(s.buffer, 0, block.data() + first, length - first))) {
    if (readFrom >= 0) std::fseek(s.file, readFrom, SEEK_SET);
    s.remaining = remainingBefore;
    return 0;
  }
  return wroteSilence;
}

bool openStream(const char* path, bool looping, uint32_t bufferSize) {
  if (!device) return false;
  FILE* f = platOpenFile(path, "rb");
  if (!f) return false;
  // A mono PCM WAV: the format fields and the first "data" chunk.
  uint8_t head[256] = {};
  size_t got = std::fread(head, 1, sizeof head, f);
  auto le16 = [&](int at) { return static_cast<uint32_t>(head[at] | head[at + 1] << 8); };
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(head[at] | head[at + 1] << 8 | head[at + 2] << 16 | head[at + 3] << 24);
  };
  SoundStream s{};
  s.file = f;
  bool ok = got >= 44 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0 &&
            le16(20) == 1 && le16(22) == 1 && (le16(32) == 1 || le16(32) == 2) && (le32(24) & 0xffff) != 0;
  size_t at = 0;
  for (size_t i = 12; ok && i + 8 <= got; ++i)
    if (std::memcmp(head + i, "data", 4) == 0) {
      at = i;
      break;
    }
  if (!ok || at == 0) {
    debugLog("Bad stream file: %s\n", path);
    std::fclose(f);
    return false;
  }
  s.bits = le16(32) == 1 ? 8 : 16;
  s.rate = le32(24) & 0xffff;
  s.dataStart = static_cast<uint32_t>(at + 8);
  std::fseek(f, 0, SEEK_END);
  long fileSize = std::ftell(f);
  uint32_t declared = le32(at + 4);
  uint32_t present = fileSize > static_cast<long>(s.dataStart) ? static_cast<uint32_t>(fileSize - s.dataStart) : 0;
  s.total = std::min(declared, present);
  if (s.bits == 16) s.total &= ~1u;
  s.remaining = s.total;
  std::fseek(f, static_cast<long>(s.dataStart), SEEK_SET);
  s.bufferSize = std::max<uint32_t>(bufferSize & ~3u, 1024);
  s.looping = looping;
  s.buffer = device->createStreamBuffer(s.bufferSize, s.rate, s.bits);
  s.voice = s.buffer ? device->createVoice(s.buffer) : 0;
  if (!s.voice) {
    releaseStream(s);
    return false;
  }
  fillStreamHalf(s, s.bufferSize / 2, 0);
  fillStreamHalf(s, s.bufferSize / 2, s.bufferSize / 2);
  s.lastHalf = 0;
  device->play(s.voice, true);
  gStreams.push_back(s);
  return true;
}

SoundDevice* soundOutputDevice() { return device; }

void updateStreams() {
  if (!device) return;
  for (SoundStream& s : gStreams) {
    if (!s.voice || !device->isPlaying(s.voice)) {
      s.finished = 1;
      continue;
    }
    if (s.ending) continue;
    uint32_t half = device->position(s.voice) / (s.bufferSize / 2);
    if (half > 1) half = 1;
    if (static_cast<int32_t>(half) != s.lastHalf) {
      fillStreamHalf(s, s.bufferSize / 2, half == 0 ? s.bufferSize / 2 : 0);
      s.lastHalf = static_cast<int32_t>(half);
    }
    // Looked at every update, not only after a switch: a stream whose data all went into the first
    // fill must not go round the ring once more before it may end. A looping stream never ends: with
    // no data left after a refill it has only reached the end of a pass.
    if (s.remaining == 0 && !s.looping && half == 0) {
      device->setLooping(s.voice, false);  // it stops at the end of the ring: this half, then the other
      s.ending = 1;
    }
  }
  for (size_t i = gStreams.size(); i-- > 0;)
    if (gStreams[i].finished) {
      releaseStream(gStreams[i]);
      removeStream(i);
    }
}

void closeAllStreams() {
  for (size_t i = gStreams.size(); i-- > 0;) {
    releaseStream(gStreams[i]);
    removeStream(i);
  }
}

int streamCount() { return static_cast<int>(gStreams.size()); }
