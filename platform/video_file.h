// AVI videos (a picture stream and an optional sound stream): reading for the player, writing for the
// data generator. FFmpeg does the container and codec work.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VideoInfo {
  int width = 0, height = 0;
  int frameCount = 0;
  int rate = 0, scale = 1;  // frames per second = rate / scale
  bool hasAudio = false;
  int audioRate = 0;         // sample frames per second
  int audioChannels = 0;     // always 1: the sound is handed out mixed down to mono 16-bit samples
  int64_t audioLength = 0;   // sample frames
};

class VideoReader {
 public:
  // Opens a game path ('\\' or '/', any letter case). nullptr with a reason when the file cannot be
  // opened or holds no decodable picture stream. A sound stream that cannot be decoded leaves hasAudio false.
  static std::unique_ptr<VideoReader> open(const char* path, std::string* error);
  virtual ~VideoReader() = default;
  virtual const VideoInfo& info() const = 0;
  // Picture `index` (0 is the first) as width*height pixels of 3 bytes blue, green, red, rows top to
  // bottom. Reading only goes forward: an index below the last one read fails, as does one past the end.
  virtual bool readFrame(int index, uint8_t* bgr) = 0;
  // The next `frames` sample frames as interleaved 16-bit samples; returns how many were written (fewer
  // at the end of the sound, 0 after it or on an error).
  virtual int readAudio(int16_t* out, int frames) = 0;
};

// Writes an AVI of MJPEG pictures (each width*height*3 bytes R, G, B, rows top to bottom) at `fps`, with
// mono 16-bit sound at `sampleRate` when `pcm` is not empty. false with a reason on failure.
bool platWriteAvi(const char* path, int width, int height, int fps, const std::vector<std::vector<uint8_t>>& rgbFrames,
                  const std::vector<int16_t>& pcm, int sampleRate, std::string* error);
