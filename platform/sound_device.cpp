// The sound device on OpenAL Soft (the default output or its loopback renderer) and the choice of back end.
#include "platform/sound_device.h"
#include "platform/audio_decoder.h"
#include "platform/input.h"
#include "platform/platform.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// The rate at which music is decoded and queued, the loopback renderer's fixed rate, and the
// fallback of gOutputRate.
constexpr int MIX_RATE = 44100;
// The music source's queue holds this many blocks of MUSIC_BLOCK_FRAMES stereo frames; at 44100 Hz
// a block is about 93 ms and the full queue about 372 ms.
constexpr int MUSIC_BLOCKS = 4;
constexpr int MUSIC_BLOCK_FRAMES = 4096;

// When set, platOpenSoundDevice passes every request to this opener instead of opening OpenAL
// here.
SoundDeviceOpener gOpener = nullptr;
// The frequency asked of the default output device only; the loopback device always renders at
// MIX_RATE.
int gOutputRate = MIX_RATE;

// A track plays from its start to one second before its end, counted in whole seconds (a track of
// 12.4 seconds plays 11): the end position a CD player is given is the track's length in minutes and
// seconds, less one second. The decoder runs two seconds ahead, so the end is known before it is reached.
class TrackEndTrim : public AudioDecoder {
 public:
  TrackEndTrim(std::unique_ptr<AudioDecoder> inner, int rate) : inner_(std::move(inner)), rate_(rate) {}

  // Tops up pcm_ from the inner decoder until two seconds plus this request are held, then hands
  // out only frames outside that two-second hold. Once the inner decoder ends, the cut point is
  // known. Example at 44100 Hz: a 12.4 s track decodes 546840 frames, 546840 / 44100 = 12 whole
  // seconds, less one gives 11, so allowed_ = 485100 frames.
  int read(int16_t* out, int frames) override {
    const int64_t hold = 2 * static_cast<int64_t>(rate_);
    while (!ended_ && buffered() < hold + frames) {
      int16_t chunk[4096 * 2];
      const int n = inner_->read(chunk, 4096);
      if (n <= 0) {
        ended_ = true;
        // A track under two whole seconds gives zero or a negative product, clamped to 0, so
        // nothing is handed out; musicPlay then fails with "the track holds no sound".
        allowed_ = std::max<int64_t>(0, (decoded_ / rate_ - 1) * rate_);
        break;
      }
      pcm_.insert(pcm_.end(), chunk, chunk + n * 2);
      decoded_ += n;
    }
    // Before the end only frames beyond the hold may go. After it, what is left of allowed_ may
    // go, which may be zero or negative; the clamp then returns 0, and that 0 is the end signal
    // fillMusicBlock watches for.
    const int64_t limit = ended_ ? allowed_ - emitted_ : buffered() - hold;
    const int n = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(limit, buffered()), 0, frames));
    std::copy_n(pcm_.begin() + static_cast<std::ptrdiff_t>(start_ * 2), n * 2, out);
    start_ += n;
    emitted_ += n;
    if (start_ >= 65536) {  // drop what was handed out now and then, not at every read
      pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(start_ * 2));
      start_ = 0;
    }
    return n;
  }

 private:
  // Frames decoded and not yet handed out; pcm_ holds two samples per frame.
  int64_t buffered() const { return static_cast<int64_t>(pcm_.size() / 2) - start_; }

  std::unique_ptr<AudioDecoder> inner_;
  int rate_;
  std::vector<int16_t> pcm_;  // interleaved stereo frames decoded and not yet handed out, from start_
  // All counted in frames: start_ indexes pcm_, decoded_ totals what the inner decoder gave,
  // emitted_ totals what was handed out, allowed_ is the total to hand out once ended_.
  int64_t start_ = 0, decoded_ = 0, emitted_ = 0, allowed_ = 0;
  bool ended_ = false;
};

// Buffers and voices live in tables whose ids are index + 1, so 0 means none. A voice holds a
// pooled OpenAL source only while it plays. Music has its own source, fed by musicLoop on the
// default output or by renderLoopback on the loopback device. Calls that touch tables, sources or
// music take the recursive mutex_.
class OpenAlDevice : public SoundDevice {
 public:
  ~OpenAlDevice() override { close(); }

  const char* name() const override { return loopback_ ? "OpenAL Soft loopback" : "OpenAL Soft"; }

  // Asks the open device its frequency, which can differ from the gOutputRate that was requested.
  int mixRate() override {
    ALCint rate = 0;
    alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
    return rate;
  }

  // A false return can leave a device or context behind; the destructor's close() frees them.
  bool open(bool loopback) {
    loopback_ = loopback;
    if (loopback) {
      // The loopback calls are extension entry points looked up at run time; if either is missing
      // the loopback device cannot open.
      auto openLoopback =
          reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
      render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
      if (!openLoopback || !render_) return false;
      device_ = openLoopback(nullptr);
      if (!device_) return false;
      // Stereo 16-bit at MIX_RATE, matching renderLoopback, which steps its int16 output by two
      // samples per frame.
      const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                              ALC_FREQUENCY, MIX_RATE, 0};
      context_ = alcCreateContext(device_, attrs);
    } else {
      device_ = alcOpenDevice(nullptr);
      if (!device_) return false;
      const ALCint attrs[] = {ALC_FREQUENCY, gOutputRate, 0};
      context_ = alcCreateContext(device_, attrs);
    }
    // current_ is set only once the context is current, so close() issues AL calls only in that
    // case.
    if (!context_ || !alcMakeContextCurrent(context_)) return false;
    current_ = true;
    ALCint mono = 0;
    alcGetIntegerv(device_, ALC_MONO_SOURCES, 1, &mono);
    // Example: a device that reports 256 mono sources leaves 255 for voices.
    maxSources_ = mono > 1 ? mono - 1 : 0;  // one source stays for the music
    alDistanceModel(AL_NONE);                // volumes are the game's own
    // 3D voices fade with distance on their own: each source then says whether it does.
    sourceDistanceModel_ = alIsExtensionPresent("AL_EXT_source_distance_model") == AL_TRUE;
    if (sourceDistanceModel_) alEnable(AL_SOURCE_DISTANCE_MODEL);
    // Clears any earlier error, so the check after the generate calls sees only their failure.
    alGetError();
    alGenSources(1, &musicSource_);
    alGenBuffers(MUSIC_BLOCKS, musicBuffers_);
    if (alGetError() != AL_NO_ERROR) return false;
    alSourcei(musicSource_, AL_SOURCE_RELATIVE, AL_TRUE);
    if (sourceDistanceModel_) alSourcei(musicSource_, AL_DISTANCE_MODEL, AL_NONE);
    // The loopback device has no thread; its music is pumped inside renderLoopback.
    if (!loopback_) musicThread_ = std::thread([this] { musicLoop(); });
    return true;
  }

  // Makes a static mono buffer and returns its id, or 0 on any failure. A 16-bit buffer drops an
  // odd last byte: 1001 bytes become 1000.
  uint32_t createBuffer(const void* pcm, uint32_t bytes, uint32_t rate, int bits) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bits == 16) bytes &= ~1u;
    // The upper bound keeps the later cast to ALsizei non-negative.
    if (bytes == 0 || rate == 0 || (bits != 8 && bits != 16) || bytes > 0x7fffffffu) return 0;
    alGetError();
    ALuint al = 0;
    alGenBuffers(1, &al);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(al, bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16, pcm, static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(rate));
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &al);
      return 0;
    }
    Buffer b;
    b.al = al;
    b.bytes = bytes;
    b.rate = rate;
    b.bits = bits;
    b.used = true;
    return put(buffers_, b);
  }

  // A ring has no OpenAL buffer of its own, only the shadow bytes. Size must be a multiple of 4 so
  // each half holds whole 16-bit samples: 8000 bytes give halves of 4000. The shadow starts as
  // silence, 128 for unsigned 8-bit and 0 for 16-bit.
  uint32_t createStreamBuffer(uint32_t bytes, uint32_t rate, int bits) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bytes < 4 || bytes % 4 || rate == 0 || (bits != 8 && bits != 16) || bytes > 0x7fffffffu) return 0;
    Buffer b;
    b.bytes = bytes;
    b.rate = rate;
    b.bits = bits;
    b.used = true;
    b.ring = true;
    b.shadow.assign(bytes, bits == 8 ? 128 : 0);
    return put(buffers_, b);
  }

  // The bounds test compares against bytes - offset so offset + bytes cannot overflow. With 8000
  // bytes, writing 1500 at 7000 is refused. New bytes are heard once serviceRing uploads that half
  // again.
  bool writeBuffer(uint32_t id, uint32_t offset, const void* pcm, uint32_t bytes) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Buffer* b = buffer(id);
    if (!b || !b->ring || offset > b->bytes || bytes > b->bytes - offset) return false;
    std::memcpy(b->shadow.data() + offset, pcm, bytes);
    return true;
  }

  // A released buffer reports 0 even while voices still keep its entry alive.
  uint32_t bufferBytes(uint32_t id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Buffer* b = buffer(id);
    return b && !b->released ? b->bytes : 0;
  }

  // Only marks the buffer; the entry and its OpenAL buffer go when its last voice is released.
  void releaseBuffer(uint32_t id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Buffer* b = buffer(id);
    if (!b || b->released) return;
    b->released = true;
    dropBufferIfUnused(id);
  }

  // The voice takes a reference on its buffer and starts at the buffer's own rate, so its pitch
  // starts at 1.
  uint32_t createVoice(uint32_t bufferId) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Buffer* b = buffer(bufferId);
    if (!b || b->released) return 0;
    ++b->refs;
    Voice v;
    v.buffer = bufferId;
    v.frequency = b->rate;
    v.used = true;
    return put(voices_, v);
  }

  // Returns the source to the pool, deletes a ring voice's halves and empties the slot for reuse
  // by put. The buffer is then dropped if it was released and this was its last voice.
  void releaseVoice(uint32_t id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v) return;
    freeSource(*v);
    if (v->halves[0]) alDeleteBuffers(2, v->halves);
    uint32_t bufferId = v->buffer;
    *v = Voice{};
    if (Buffer* b = buffer(bufferId)) {
      --b->refs;
      dropBufferIfUnused(bufferId);
    }
  }

  // A voice that still has a source and is playing only gets its looping updated. Otherwise the
  // old source is freed and a fresh one is set up from the stored position.
  bool play(uint32_t id, bool loop) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v) return false;
    Buffer* b = buffer(v->buffer);
    v->looping = loop;
    if (v->source) {
      if (!b->ring) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
      ALint state = 0;
      alGetSourcei(v->source, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING) return true;
      freeSource(*v);
    }
    // Example: isPlaying leaves a finished one-shot at position == bytes, so the next play starts
    // from 0. A looping voice instead starts from position % bytes.
    if (!loop && v->position >= b->bytes) v->position = 0;  // a finished one-shot starts again
    // With the pool empty and no more sources allowed, play fails and the voice stays silent.
    ALuint source = takeSource();
    if (!source) return false;
    v->source = source;
    if (b->ring) return playRing(*v, *b);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(b->al));
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    applyVolume(*v);
    applyPan(*v);
    alSourcef(source, AL_PITCH, pitchOf(*v, *b));
    alSourcei(source, AL_BYTE_OFFSET, static_cast<ALint>(v->position % b->bytes));
    alSourcePlay(source);
    return true;
  }

  bool has3DSources() const override { return sourceDistanceModel_; }

  // Refused for ring voices and when sources cannot carry their own distance model.
  bool make3D(uint32_t id, float minDistance, float maxDistance) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v || !sourceDistanceModel_ || buffer(v->buffer)->ring) return false;
    v->is3D = true;
    // Distances that are not numbers or not positive would silence the voice or stop the fading.
    v->minDistance = std::isfinite(minDistance) && minDistance > 0.0f ? minDistance : 1.0f;
    // A maximum below the minimum becomes the minimum: min 5, max 2 gives max 5.
    v->maxDistance = std::isfinite(maxDistance) && maxDistance >= v->minDistance ? maxDistance : v->minDistance;
    if (v->source) applyPan(*v);
    return true;
  }

  void setPosition3D(uint32_t id, float x, float y, float z) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v || !v->is3D) return;
    v->position3D[0] = x, v->position3D[1] = y, v->position3D[2] = z;
    if (v->source) applyPan(*v);
  }

  void setVelocity3D(uint32_t id, float x, float y, float z) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v || !v->is3D) return;
    v->velocity3D[0] = x, v->velocity3D[1] = y, v->velocity3D[2] = z;
    if (v->source) applyPan(*v);
  }

  void setLooping(uint32_t id, bool loop) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v) return;
    v->looping = loop;
    if (v->source && !buffer(v->buffer)->ring) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }

  // Keeps the current offset, so a later play resumes there.
  void stop(uint32_t id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v || !v->source) return;
    v->position = currentPosition(*v);
    freeSource(*v);
  }

  // For ring voices this call, like position(), is what requeues the halves, so the caller has to
  // poll it while the ring plays.
  bool isPlaying(uint32_t id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v || !v->source) return false;
    if (buffer(v->buffer)->ring) serviceRing(*v);
    ALint state = 0;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
    // It ran to its end by itself: the source goes back to the pool and the position stays at the end.
    v->position = buffer(v->buffer)->bytes;
    freeSource(*v);
    return false;
  }

  uint32_t position(uint32_t id) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v) return 0;
    // Example: ring of 8000 bytes, halves of 4000, head 1 and offset 1000 in the current block
    // give 5000.
    if (v->source && buffer(v->buffer)->ring) {
      serviceRing(*v);
      ALint offset = 0;
      alGetSourcei(v->source, AL_BYTE_OFFSET, &offset);
      uint32_t half = buffer(v->buffer)->bytes / 2;
      return (static_cast<uint32_t>(v->head) * half + static_cast<uint32_t>(std::max(offset, 0))) % (2 * half);
    }
    return v->source ? currentPosition(*v) : v->position;
  }

  // Ring voices only store the position; playRing always starts from half 0.
  void setPosition(uint32_t id, uint32_t bytes) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v) return;
    Buffer* b = buffer(v->buffer);
    if (b->bits == 16) bytes &= ~1u;
    v->position = bytes;
    if (v->source && !b->ring) alSourcei(v->source, AL_BYTE_OFFSET, static_cast<ALint>(bytes % b->bytes));
  }

  void setVolume(uint32_t id, int32_t volume) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v) return;
    // Clamped to SOUND_VOLUME_MIN..0; soundVolumeToGain maps the ends to silence and full gain.
    v->volume = std::clamp(volume, SOUND_VOLUME_MIN, 0);
    if (v->source) applyVolume(*v);
  }

  void setPan(uint32_t id, int32_t pan) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v) return;
    v->pan = std::clamp(pan, -SOUND_PAN_RANGE, SOUND_PAN_RANGE);
    if (v->source) applyPan(*v);
  }

  void setFrequency(uint32_t id, uint32_t hz) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Voice* v = voice(id);
    if (!v) return;
    Buffer* b = buffer(v->buffer);
    // A frequency of 0 puts the voice back at its buffer's rate.
    v->frequency = hz ? hz : b->rate;
    if (v->source) alSourcef(v->source, AL_PITCH, pitchOf(*v, *b));
  }

  // Stops any current track, decodes the new one at MIX_RATE in stereo and primes every block
  // before playing. It fails when the decoder cannot open the file or no block gets filled.
  bool musicPlay(std::vector<uint8_t> file, std::string* error) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    stopMusicLocked();
    auto decoder = AudioDecoder::open(std::move(file), MIX_RATE, 2, error);
    if (!decoder) return false;
    music_ = std::make_unique<TrackEndTrim>(std::move(decoder), MIX_RATE);
    musicEnded_ = false;
    int queued = 0;
    for (ALuint block : musicBuffers_)
      if (fillMusicBlock(block)) ++queued;
    if (queued == 0) {
      music_.reset();
      if (error) *error = "the track holds no sound";
      return false;
    }
    // musicVolume_ carries over from track to track.
    alSourcef(musicSource_, AL_GAIN, soundVolumeToGain(musicVolume_));
    alSourcePlay(musicSource_);
    musicActive_ = true;
    return true;
  }

  void musicStop() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    stopMusicLocked();
  }

  void musicSetVolume(int32_t volume) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    musicVolume_ = std::clamp(volume, SOUND_VOLUME_MIN, 0);
    alSourcef(musicSource_, AL_GAIN, soundVolumeToGain(musicVolume_));
  }

  bool musicPlaying() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return musicActive_;
  }

  // Returns false at once on the default output. Example: 10000 frames render as slices of 4096,
  // 4096 and 1808, with the queue topped up before each slice and once after.
  bool renderLoopback(int16_t* out, int frames) override {
    if (!loopback_) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Music is fed in slices no longer than one block, so the queue never runs dry while rendering.
    while (frames > 0) {
      int n = std::min(frames, MUSIC_BLOCK_FRAMES);
      pumpMusic();
      render_(device_, out, n);
      out += n * 2;
      frames -= n;
    }
    pumpMusic();
    return true;
  }

 private:
  struct Buffer {
    ALuint al = 0;
    uint32_t bytes = 0, rate = 0;
    int bits = 0;
    // refs counts voices using the buffer; released marks that its owner gave it up.
    int refs = 0;
    bool used = false, released = false;
    bool ring = false;            // a streaming ring: played as two queued halves
    std::vector<uint8_t> shadow;  // a ring's bytes as last written
  };
  // position is a byte offset, kept while the voice has no source.
  struct Voice {
    uint32_t buffer = 0;
    ALuint source = 0;
    uint32_t position = 0, frequency = 0;
    int32_t volume = 0, pan = 0;
    bool looping = false, used = false;
    ALuint halves[2] = {0, 0};  // a ring voice's two queued blocks
    int head = 0;               // the ring half at the head of the queue
    int pending = -1;           // a played block waiting to be queued again with fresh data, or -1
    bool is3D = false;          // placed by its position, not its pan
    float position3D[3] = {0, 0, 0}, velocity3D[3] = {0, 0, 0};
    float minDistance = 1.0f, maxDistance = 1.0f;
  };

  // Reuses the first empty slot, else appends; the id returned is index + 1.
  template <typename T>
  static uint32_t put(std::vector<T>& table, const T& item) {
    for (size_t i = 0; i < table.size(); ++i)
      if (!table[i].used) {
        table[i] = item;
        return static_cast<uint32_t>(i + 1);
      }
    table.push_back(item);
    return static_cast<uint32_t>(table.size());
  }
  Buffer* buffer(uint32_t id) {
    return (id && id <= buffers_.size() && buffers_[id - 1].used) ? &buffers_[id - 1] : nullptr;
  }
  Voice* voice(uint32_t id) { return (id && id <= voices_.size() && voices_[id - 1].used) ? &voices_[id - 1] : nullptr; }

  // Frees the entry only when it is released and no voice refers to it.
  void dropBufferIfUnused(uint32_t id) {
    Buffer* b = buffer(id);
    if (!b || !b->released || b->refs > 0) return;
    if (b->al) alDeleteBuffers(1, &b->al);
    *b = Buffer{};
  }

  // Takes from the pool first and makes new sources only up to maxSources_.
  ALuint takeSource() {
    if (!freeSources_.empty()) {
      ALuint s = freeSources_.back();
      freeSources_.pop_back();
      return s;
    }
    if (sourcesMade_ >= maxSources_) return 0;
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
      maxSources_ = sourcesMade_;  // the device gives no more
      return 0;
    }
    ++sourcesMade_;
    return s;
  }

  // Clearing pending makes a later playRing start its queue afresh.
  void freeSource(Voice& v) {
    if (!v.source) return;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);  // also empties a ring's queue
    freeSources_.push_back(v.source);
    v.source = 0;
    v.pending = -1;
  }

  // Half 0 is uploaded from byte 0, half 1 from bytes / 2.
  void uploadHalf(const Buffer& b, ALuint block, int half) {
    uint32_t size = b.bytes / 2;
    alBufferData(block, b.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16, b.shadow.data() + half * size,
                 static_cast<ALsizei>(size), static_cast<ALsizei>(b.rate));
  }

  // The two halves are made once per voice and reused on every play; the queue always starts with
  // half 0.
  bool playRing(Voice& v, Buffer& b) {
    alGetError();
    if (!v.halves[0]) alGenBuffers(2, v.halves);
    if (alGetError() != AL_NO_ERROR) {
      v.halves[0] = v.halves[1] = 0;
      freeSource(v);
      return false;
    }
    // Empties anything still queued before both halves are queued again.
    alSourcei(v.source, AL_BUFFER, 0);
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(v.source, AL_LOOPING, AL_FALSE);  // the queue does the looping
    applyVolume(v);
    applyPan(v);
    alSourcef(v.source, AL_PITCH, pitchOf(v, b));
    v.head = 0;
    v.pending = -1;
    uploadHalf(b, v.halves[0], 0);
    uploadHalf(b, v.halves[1], 1);
    alSourceQueueBuffers(v.source, 2, v.halves);
    alSourcePlay(v.source);
    return true;
  }

  // Queues again the half played last time (with what was written into it since) and takes the
  // half just played off the queue; a ring that no longer loops lets its queue run out.
  void serviceRing(Voice& v) {
    Buffer& b = *buffer(v.buffer);
    // The half that came free at the previous call is queued back only now, so the caller had the
    // time between calls to write into it.
    if (v.pending >= 0 && v.looping) {
      ALuint block = v.halves[v.pending];
      uploadHalf(b, block, v.pending);
      alSourceQueueBuffers(v.source, 1, &block);
    }
    v.pending = -1;
    ALint processed = 0;
    alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
    // Each processed block is the head half, so head flips for each one. If both came free at
    // once, the first is queued back straight away and only the second waits as pending.
    while (processed-- > 0) {
      ALuint block = 0;
      alSourceUnqueueBuffers(v.source, 1, &block);
      int half = v.head;
      v.head ^= 1;
      if (v.pending >= 0 && v.looping) {  // two came free at once: the older goes back at once
        uploadHalf(b, v.halves[v.pending], v.pending);
        alSourceQueueBuffers(v.source, 1, &v.halves[v.pending]);
      }
      v.pending = half;
    }
    ALint state = 0, queued = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
    // A ring that no longer loops lets its queue run out; isPlaying then sees it stopped and
    // reports false.
    if (state != AL_PLAYING && v.looping) {
      // It ran dry while nobody looked: queue the waiting half and go on.
      if (v.pending >= 0) {
        uploadHalf(b, v.halves[v.pending], v.pending);
        alSourceQueueBuffers(v.source, 1, &v.halves[v.pending]);
        v.pending = -1;
      }
      alSourcePlay(v.source);
    }
  }

  // A source that is neither playing nor paused counts as at the end, so the buffer's size is
  // returned.
  uint32_t currentPosition(Voice& v) {
    Buffer* b = buffer(v.buffer);
    ALint state = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED) return b->bytes;  // played to its end
    ALint offset = 0;
    alGetSourcei(v.source, AL_BYTE_OFFSET, &offset);
    return static_cast<uint32_t>(std::max(offset, 0));
  }

  void applyVolume(Voice& v) { alSourcef(v.source, AL_GAIN, soundVolumeToGain(v.volume)); }

  // A pan becomes a direction on the unit circle in front of the listener, heard at full volume; a 3D
  // voice stands where it was put and fades with its distance. OpenAL's listener looks along -z.
  void applyPan(Voice& v) {
    if (v.is3D) {
      alSourcei(v.source, AL_DISTANCE_MODEL, AL_INVERSE_DISTANCE_CLAMPED);
      alSourcef(v.source, AL_REFERENCE_DISTANCE, v.minDistance);
      alSourcef(v.source, AL_MAX_DISTANCE, v.maxDistance);
      alSourcef(v.source, AL_ROLLOFF_FACTOR, 1.0f);
      // z is negated for both position and velocity so the two are turned alike.
      alSource3f(v.source, AL_POSITION, v.position3D[0], v.position3D[1], -v.position3D[2]);
      alSource3f(v.source, AL_VELOCITY, v.velocity3D[0], v.velocity3D[1], -v.velocity3D[2]);
      return;
    }
    if (sourceDistanceModel_) alSourcei(v.source, AL_DISTANCE_MODEL, AL_NONE);
    alSource3f(v.source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    // Example: half of SOUND_PAN_RANGE gives x 0.5 and z -0.866, always at distance 1. With the
    // distance model off, volume does not change with pan.
    float x = static_cast<float>(v.pan) / SOUND_PAN_RANGE;
    float z = -std::sqrt(std::max(0.0f, 1.0f - x * x));
    alSource3f(v.source, AL_POSITION, x, 0.0f, z);
  }

  // Example: a voice at 22050 Hz on a 44100 Hz buffer plays at pitch 0.5.
  static float pitchOf(const Voice& v, const Buffer& b) {
    float pitch = static_cast<float>(v.frequency) / static_cast<float>(b.rate);
    return std::clamp(pitch, 0.01f, 8.0f);
  }

  // Each frame is two 16-bit samples, hence n * 4 bytes; a short last read makes a short block.
  // Once the decoder gives nothing, musicEnded_ stops any further reads.
  bool fillMusicBlock(ALuint block) {
    if (!music_ || musicEnded_) return false;
    int16_t pcm[MUSIC_BLOCK_FRAMES * 2];
    int n = music_->read(pcm, MUSIC_BLOCK_FRAMES);
    if (n <= 0) {
      musicEnded_ = true;
      return false;
    }
    alBufferData(block, AL_FORMAT_STEREO16, pcm, n * 4, MIX_RATE);
    alSourceQueueBuffers(musicSource_, 1, &block);
    return true;
  }

  // Refills the music queue; at the end of the track posts the notification once.
  void pumpMusic() {
    if (!musicActive_) return;
    ALint processed = 0;
    alGetSourcei(musicSource_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint block = 0;
      alSourceUnqueueBuffers(musicSource_, 1, &block);
      fillMusicBlock(block);
    }
    ALint queued = 0, state = 0;
    alGetSourcei(musicSource_, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(musicSource_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
      if (queued > 0) {
        alSourcePlay(musicSource_);  // it ran dry while we were late: go on
      } else {
        musicActive_ = false;
        music_.reset();
        InputMessage m{};
        m.message = MSG_MUSIC_DONE;
        m.time = platTicks();
        platPostMessage(m);
      }
    }
  }

  // Expects mutex_ to be held or no other thread to be running, as in close().
  void stopMusicLocked() {
    musicActive_ = false;
    music_.reset();
    alSourceStop(musicSource_);
    alSourcei(musicSource_, AL_BUFFER, 0);  // unqueues every block
  }

  // With about 372 ms queued, a 20 ms wake-up leaves wide slack before the queue runs dry.
  void musicLoop() {
    while (!quit_.load()) {
      {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        pumpMusic();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The music thread is stopped and joined before any AL object is deleted. Sources, buffers and
  // the music objects are deleted only if the context became current.
  void close() {
    quit_ = true;
    if (musicThread_.joinable()) musicThread_.join();
    if (context_ && current_) {
      stopMusicLocked();
      for (Voice& v : voices_) {
        freeSource(v);
        if (v.halves[0]) alDeleteBuffers(2, v.halves);
      }
      for (ALuint s : freeSources_) alDeleteSources(1, &s);
      freeSources_.clear();
      for (Buffer& b : buffers_)
        if (b.used && b.al) alDeleteBuffers(1, &b.al);
      buffers_.clear();
      voices_.clear();
      if (musicSource_) alDeleteSources(1, &musicSource_);
      alDeleteBuffers(MUSIC_BLOCKS, musicBuffers_);
    }
    if (context_) {
      if (current_) alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
      context_ = nullptr;
    }
    if (device_) alcCloseDevice(device_);
    device_ = nullptr;
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  // sourceDistanceModel_ is set when sources may carry their own distance model, which is also
  // what makes 3D voices available.
  bool loopback_ = false, current_ = false, sourceDistanceModel_ = false;
  std::recursive_mutex mutex_;
  std::vector<Buffer> buffers_;
  std::vector<Voice> voices_;
  std::vector<ALuint> freeSources_;
  // maxSources_ drops to sourcesMade_ once the device refuses a source.
  int sourcesMade_ = 0, maxSources_ = 0;
  ALuint musicSource_ = 0;
  ALuint musicBuffers_[MUSIC_BLOCKS] = {};
  std::unique_ptr<AudioDecoder> music_;
  bool musicActive_ = false, musicEnded_ = false;
  int32_t musicVolume_ = 0;
  std::thread musicThread_;
  std::atomic<bool> quit_{false};
};

}  // namespace

// None always gives no device. With Default, KV_SOUND=none silences sound, KV_SOUND=openal opens a
// real device even when headless, and other values change nothing. Loopback opens the loopback
// renderer. Every failure returns nullptr, so the game runs silent.
std::unique_ptr<SoundDevice> platOpenSoundDeviceDirect(SoundBackend backend) {
  if (backend == SoundBackend::None) {
    platLog("Sound: off (no device asked for), running silent\n");
    return nullptr;
  }
  if (backend == SoundBackend::Default) {
    const char* choice = platGetEnv("KV_SOUND");
    bool none = choice && std::strcmp(choice, "none") == 0;
    bool forceReal = choice && std::strcmp(choice, "openal") == 0;
    if (none || (platIsHeadless() && !forceReal)) {
      platLog("Sound: off (%s), running silent\n", none ? "KV_SOUND=none" : "headless");
      return nullptr;
    }
  }
  auto device = std::make_unique<OpenAlDevice>();
  if (!device->open(backend == SoundBackend::Loopback)) {
    platLog("Sound: off (the audio device cannot open), running silent\n");
    return nullptr;
  }
  platLog("Sound: %s\n", device->name());
  return device;
}

std::unique_ptr<SoundDevice> platOpenSoundDevice(SoundBackend backend) {
  return gOpener ? gOpener(backend) : platOpenSoundDeviceDirect(backend);
}

void platSetSoundDeviceOpener(SoundDeviceOpener opener) { gOpener = opener; }

// Affects only devices opened afterwards; 0 or a negative value restores 44100.
void platSetSoundMixRate(int hz) { gOutputRate = hz > 0 ? hz : MIX_RATE; }

// The volume is read as hundredths of a decibel: -2000 gives 10^-1 = 0.1, and -1000 gives about
// 0.316.
float soundVolumeToGain(int32_t volume) {
  if (volume <= SOUND_VOLUME_MIN) return 0.0f;
  if (volume >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}
