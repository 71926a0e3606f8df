// Sample file readers: accepted and refused WAV, Creative Voice and raw files, sizes checked against the file.
#include "core/log.h"
#include "core/sound/sample_reader.h"
#include "core/sound/sound.h"
#include "tests/support/test_support.h"
#include "tools/formats/wav_writer.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Stores the low 16 bits of x little-endian at v[at] and v[at + 1], so v must already reach at +
// 1; put16(v, 22, 2) writes the bytes 2, 0.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
// Writes x little-endian over four bytes as two put16 halves: 70000 (0x11170) becomes 0x70, 0x11,
// 0x01, 0x00.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  put16(v, at, x & 0xffff);
  put16(v, at + 2, x >> 16);
}
// Makes a mono 22050 Hz WAV of `samples` samples, all 0.25, at the given bit depth; the tests
// below take the data tag at byte 36, its size at 40 and the samples after it.
std::vector<uint8_t> wav(int bits, size_t samples) {
  return makeWavMono(std::vector<float>(samples, 0.25f), 22050, bits);
}
// Passes the vector to readWavSample as a pointer and a byte count.
int readWav(const std::vector<uint8_t>& bytes, SampleData* out) { return readWavSample(bytes.data(), bytes.size(), out); }
}  // namespace

TEST(SampleReader, WavReadsRateLengthAndType) {
  // Lengths are in bytes, so 100 16-bit samples give 200, and an empty data chunk still reads as
  // SAMPLE_OK with no bytes.
  struct Case {
    int bits;
    size_t samples;
    uint8_t type;
    size_t length;
  } cases[] = {{8, 100, SAMPLE_8BIT, 100}, {16, 100, SAMPLE_16BIT, 200}, {8, 0, SAMPLE_8BIT, 0}};
  for (const Case& c : cases) {
    SampleData d;
    ASSERT_EQ(readWav(wav(c.bits, c.samples), &d), SAMPLE_OK);
    EXPECT_EQ(d.rate, 22050u);
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.pcm.size(), c.length);
  }
  // The data follows the size field: 0.25 in 8 bits is 128 + 32.
  SampleData d;
  ASSERT_EQ(readWav(wav(8, 4), &d), SAMPLE_OK);
  EXPECT_EQ(d.pcm[0], 160);
}

TEST(SampleReader, WavRefusedFiles) {
  struct Case {
    const char* what;
    // Each spoil changes one field of a good 16-bit, 50-sample WAV: 20 is the format tag, 22 the
    // channel count, 24 the rate, 32 the block align and 40 the data size.
    void (*spoil)(std::vector<uint8_t>&);
  } cases[] = {
      {"stereo", [](std::vector<uint8_t>& v) { put16(v, 22, 2); }},
      {"not PCM", [](std::vector<uint8_t>& v) { put16(v, 20, 3); }},
      {"not RIFF", [](std::vector<uint8_t>& v) { v[0] = 'X'; }},
      {"not WAVE", [](std::vector<uint8_t>& v) { v[8] = 'X'; }},
      {"block align 4", [](std::vector<uint8_t>& v) { put16(v, 32, 4); }},
      {"rate 0", [](std::vector<uint8_t>& v) { put32(v, 24, 0); }},
      {"data length beyond the file", [](std::vector<uint8_t>& v) { put32(v, 40, 1000000); }},
      {"data length of 4 GB", [](std::vector<uint8_t>& v) { put32(v, 40, 0xffffffffu); }},
      {"truncated header", [](std::vector<uint8_t>& v) { v.resize(30); }},
      {"no data chunk", [](std::vector<uint8_t>& v) { std::memcpy(v.data() + 36, "dada", 4); }},
      {"data tag cut before its size", [](std::vector<uint8_t>& v) { v.resize(40); }},
  };
  for (const Case& c : cases) {
    // A fresh file for each case, so every spoil is refused on its own and not because an earlier
    // one left the file damaged.
    std::vector<uint8_t> v = wav(16, 50);
    c.spoil(v);
    SampleData d;
    EXPECT_EQ(readWav(v, &d), SAMPLE_BAD_FORMAT) << c.what;
  }
}

TEST(SampleReader, DataChunkMustStartInTheFirst252Bytes) {
  // A filler chunk pushes "data" to offset `at`; 251 is the last accepted start.
  for (size_t at : {251u, 252u, 300u}) {
    std::vector<uint8_t> v = wav(8, 10);
    std::vector<uint8_t> data(v.begin() + 36, v.end());  // "data", size, samples
    v.resize(36);
    // Fills bytes 36 up to `at` with 'x', and the saved data chunk goes after them.
    v.resize(at, 'x');
    v.insert(v.end(), data.begin(), data.end());
    SampleData d;
    // Checking 251 and 252 pins the limit from both sides; 300 shows that starts past it stay
    // refused.
    EXPECT_EQ(readWav(v, &d), at <= 251 ? SAMPLE_OK : SAMPLE_BAD_FORMAT) << at;
  }
}

TEST(SampleReader, RateAbove65535KeepsItsLow16Bits) {
  std::vector<uint8_t> v = wav(8, 10);
  put32(v, 24, 70000);
  SampleData d;
  ASSERT_EQ(readWav(v, &d), SAMPLE_OK);
  // The reader keeps only the low half of the rate field, 70000 - 65536 = 4464, and does not
  // refuse the file.
  EXPECT_EQ(d.rate, 70000u - 65536u);
}

TEST(SampleReader, OddLengthOf16BitDataIsCutToWholeSamples) {
  std::vector<uint8_t> v = wav(16, 10);
  // The file holds 20 data bytes but claims 19; the reader keeps 18, nine whole samples, and does
  // not refuse it.
  put32(v, 40, 19);
  SampleData d;
  ASSERT_EQ(readWav(v, &d), SAMPLE_OK);
  EXPECT_EQ(d.pcm.size(), 18u);
}

namespace {
// A 26-byte header (signature, then data offset 26 at byte 20), an optional text block, one sound
// block and an end byte; each block header is a type byte and a three-byte little-endian length.
std::vector<uint8_t> voiceFile(bool textFirst, uint8_t codec) {
  std::vector<uint8_t> v(26, 0);
  std::memcpy(v.data(), "Creative Voice File\x1a", 20);
  put16(v, 20, 26);
  if (textFirst) {
    const char text[] = "hello";
    v.push_back(5);  // text block
    // sizeof text is 6 because it counts the closing zero, so the block length covers all the
    // bytes inserted after it.
    v.push_back(sizeof text);
    v.push_back(0);
    v.push_back(0);
    v.insert(v.end(), text, text + sizeof text);
  }
  v.push_back(1);  // sound data: 2 + 4 bytes
  v.push_back(6);
  v.push_back(0);
  v.push_back(0);
  v.push_back(156);  // time constant: 1000000 / 100
  v.push_back(codec);
  for (uint8_t b : {10, 20, 30, 40}) v.push_back(b);
  v.push_back(0);  // end
  return v;
}
}  // namespace

TEST(SampleReader, VoiceFileSkipsTextAndRefusesOtherCodecs) {
  SampleData d;
  std::vector<uint8_t> ok = voiceFile(true, 0);
  ASSERT_EQ(readVoiceSample(ok.data(), ok.size(), &d), SAMPLE_OK);
  EXPECT_EQ(d.rate, 10000u);
  EXPECT_EQ(d.pcm, (std::vector<uint8_t>{10, 20, 30, 40}));
  // Codec 1 in place of 0 is refused, with no text block to skip first.
  std::vector<uint8_t> bad = voiceFile(false, 1);
  EXPECT_EQ(readVoiceSample(bad.data(), bad.size(), &d), SAMPLE_BAD_FORMAT);
  std::vector<uint8_t> cut = voiceFile(false, 0);
  cut.resize(cut.size() - 3);  // the block claims more than is left
  EXPECT_EQ(readVoiceSample(cut.data(), cut.size(), &d), SAMPLE_BAD_FORMAT);
}

namespace {
// A bare header whose data offset, 26, points just past itself, so blocks appended with voiceBlock
// come right after it.
std::vector<uint8_t> voiceHeader() {
  std::vector<uint8_t> v(26, 0);
  std::memcpy(v.data(), "Creative Voice File\x1a", 20);
  put16(v, 20, 26);
  return v;
}
// Only the low byte of the three-byte length is set, so bodies must stay under 256 bytes; v is
// taken by value and returned longer, so calls nest.
std::vector<uint8_t> voiceBlock(std::vector<uint8_t> v, uint8_t type, std::vector<uint8_t> body) {
  v.push_back(type);
  v.push_back(static_cast<uint8_t>(body.size()));
  v.push_back(0);
  v.push_back(0);
  v.insert(v.end(), body.begin(), body.end());
  return v;
}
}  // namespace

// Creative Voice files whose header or blocks hold less than their fields need are refused, not read past
// their end (a sound block's data length is its length less 2, which would wrap round below 2).
TEST(SampleReader, VoiceFilesTooShortForTheirFieldsAreRefused) {
  auto header = voiceHeader;
  auto block = voiceBlock;
  // Time constant 156, codec 0, then the two samples 10 and 20.
  const std::vector<uint8_t> sound = {156, 0, 10, 20};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int result;
  } cases[] = {
      {"whole", block(header(), 1, sound), SAMPLE_OK},
      {"shorter than its header", [&] { auto v = header(); v.resize(25); return v; }(), SAMPLE_BAD_FORMAT},
      {"data offset beyond the file", [&] { auto v = block(header(), 1, sound); put16(v, 20, 200); return v; }(),
       SAMPLE_BAD_FORMAT},
      {"sound block of 1 byte", block(header(), 1, {156}), SAMPLE_BAD_FORMAT},
      {"sound block of 0 bytes", block(header(), 1, {}), SAMPLE_BAD_FORMAT},
      {"extended block of 3 bytes", block(block(header(), 8, {0, 0, 0}), 1, sound), SAMPLE_BAD_FORMAT},
      {"extended block of 4 bytes", block(block(header(), 8, {0, 0, 0, 0}), 1, sound), SAMPLE_OK},
      {"no sound-data block", block(header(), 5, {'h', 'i', 0}), SAMPLE_BAD_FORMAT},
  };
  // Each accepted case must give exactly 10 and 20, so a good extended block of four bytes is
  // stepped over and not read as sound.
  for (const Case& c : cases) {
    SampleData d;
    EXPECT_EQ(readVoiceSample(c.file.data(), c.file.size(), &d), c.result) << c.what;
    if (c.result == SAMPLE_OK) {
      EXPECT_EQ(d.pcm, (std::vector<uint8_t>{10, 20})) << c.what;
    }
  }
}

// An extended block is read as its four bytes; the next block header follows them, whatever length the
// extended block gives itself.
TEST(SampleReader, VoiceExtendedBlockIsFollowedByTheNextHeaderAfterItsFourBytes) {
  // Length 12: the four extended bytes, then a whole sound block (2 data bytes at 10000 Hz) inside it.
  const std::vector<uint8_t> file =
      voiceBlock(voiceHeader(), 8, {0, 0, 0, 0, 1, 4, 0, 0, 156, 0, 10, 20});
  // Bytes 1, 4, 0, 0 after the four extended bytes are a sound block header of length 4, whose
  // body 156, 0, 10, 20 gives the rate and samples checked.
  SampleData d;
  ASSERT_EQ(readVoiceSample(file.data(), file.size(), &d), SAMPLE_OK);
  EXPECT_EQ(d.rate, 10000u);
  EXPECT_EQ(d.pcm, (std::vector<uint8_t>{10, 20}));
}

// A file of another format is refused without a log line (the loader's result tells it); a file whose
// fields would run past its end is refused with its reason logged.
TEST(SampleReader, OnlyDamagedFilesAreLogged) {
  using Reader = int (*)(const uint8_t*, size_t, SampleData*);
  // Twelve bytes with a changed first word: long enough for the raw header, so it is refused for
  // its magic only, with no log line.
  std::vector<uint8_t> raw(12, 0);
  put32(raw, 0, 0x6263);
  // Block align 3 fits neither one nor two bytes per mono sample, and this refusal is logged.
  std::vector<uint8_t> badAlign = wav(8, 10);
  put16(badAlign, 32, 3);
  struct Case {
    const char* what;
    Reader read;
    std::vector<uint8_t> file;
    const char* logged;  // nullptr: no line
  } cases[] = {
      {"not RIFF", readWavSample, [] { auto v = wav(16, 50); v[0] = 'X'; return v; }(), nullptr},
      {"stereo", readWavSample, [] { auto v = wav(16, 50); put16(v, 22, 2); return v; }(), nullptr},
      {"not PCM", readWavSample, [] { auto v = wav(16, 50); put16(v, 20, 3); return v; }(), nullptr},
      {"no data chunk", readWavSample, [] { auto v = wav(16, 50); std::memcpy(v.data() + 36, "dada", 4); return v; }(),
       nullptr},
      {"not a voice file", readVoiceSample, [] { auto v = voiceHeader(); v[18] = 'x'; return v; }(), nullptr},
      {"voice codec 1", readVoiceSample, voiceBlock(voiceHeader(), 1, {156, 1, 10, 20}), nullptr},
      {"extended stereo", readVoiceSample, voiceBlock(voiceHeader(), 8, {0, 0, 0, 1}), nullptr},
      {"raw magic", readRawSample, raw, nullptr},
      {"WAV of 30 bytes", readWavSample, [] { auto v = wav(16, 50); v.resize(30); return v; }(),
       "Bad sample file: too short for a WAV header\n"},
      {"block align 3", readWavSample, badAlign, "Bad sample file: neither 8 nor 16 bits\n"},
      {"voice file of 25 bytes", readVoiceSample, [] { auto v = voiceHeader(); v.resize(25); return v; }(),
       "Bad sample file: shorter than a Creative Voice header\n"},
      {"raw file of 11 bytes", readRawSample, std::vector<uint8_t>(11, 0),
       "Bad sample file: shorter than a raw sample header\n"},
  };
  // The temporary directory holds DEBUG.LOG, and each case's expected text is compared with the
  // whole file.
  ScopedTempDir dir;
  for (const Case& c : cases) {
    // Closing and reopening the logs in the directory before each call, and closing them before
    // the read, leaves the file holding only that call's lines.
    closeDebugLogsForTests();
    openDebugLogsIn(dir.path());
    SampleData d;
    EXPECT_EQ(c.read(c.file.data(), c.file.size(), &d), SAMPLE_BAD_FORMAT) << c.what;
    closeDebugLogsForTests();
    EXPECT_EQ(dir.read("DEBUG.LOG"), c.logged ? c.logged : "") << c.what;
  }
}

// Raw layout: magic at 0, sample count at 4, 16-bit rate at 8 and samples from byte 12; each
// sample byte comes out with its top bit flipped (XOR 0x80).
TEST(SampleReader, RawSamplesFlipTheTopBit) {
  std::vector<uint8_t> v(12, 0);
  put32(v, 0, 0x6262);
  put32(v, 4, 3);
  put16(v, 8, 8000);
  for (uint8_t b : {0x00, 0x7f, 0x80}) v.push_back(b);
  SampleData d;
  ASSERT_EQ(readRawSample(v.data(), v.size(), &d), SAMPLE_OK);
  EXPECT_EQ(d.pcm, (std::vector<uint8_t>{0x80, 0xff, 0x00}));
  put32(v, 4, 4);  // one byte more than the file holds
  EXPECT_EQ(readRawSample(v.data(), v.size(), &d), SAMPLE_BAD_FORMAT);
  // A wrong magic is refused even with a count that fits the file.
  put32(v, 0, 0x6263);
  EXPECT_EQ(readRawSample(v.data(), v.size(), &d), SAMPLE_BAD_FORMAT);
  // A file shorter than the 12-byte header.
  put32(v, 0, 0x6262);
  // The count goes back to 0 so that the 11-byte length is the only fault left.
  put32(v, 4, 0);
  v.resize(11);
  EXPECT_EQ(readRawSample(v.data(), v.size(), &d), SAMPLE_BAD_FORMAT);
}
