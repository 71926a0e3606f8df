// Music decoding with libavformat, libavcodec and libswresample, reading the file from memory.
#include "platform/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace {
constexpr int IO_BUFFER_SIZE = 4096;

class FfmpegDecoder : public AudioDecoder {
 public:
  ~FfmpegDecoder() override {
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    if (io_) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
  }

  // Any failure returns false and leaves the objects built so far for the destructor to free.
  // file_ is stored first because readPacket and seek read it through `this` as soon as the input
  // is opened.
  bool init(std::vector<uint8_t> file, int rate, int channels, std::string* error) {
    file_ = std::move(file);
    rate_ = rate;
    channels_ = channels;
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(IO_BUFFER_SIZE));
    if (!ioBuffer) return fail(error, "out of memory");
    // A read-only I/O context (write flag 0) whose callbacks serve file_ from memory; since no URL
    // is given to avformat_open_input, all input comes through it.
    io_ = avio_alloc_context(ioBuffer, IO_BUFFER_SIZE, 0, this, &FfmpegDecoder::readPacket, nullptr,
                             &FfmpegDecoder::seek);
    if (!io_) {
      av_free(ioBuffer);
      return fail(error, "out of memory");
    }
    format_ = avformat_alloc_context();
    if (!format_) return fail(error, "out of memory");
    format_->pb = io_;
    if (avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
      format_ = nullptr;  // freed by the failed open
      return fail(error, "unknown file format");
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) return fail(error, "no stream information");
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) return fail(error, "no audio stream");
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_) return fail(error, "out of memory");
    if (avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar) < 0 ||
        avcodec_open2(codec_, decoder, nullptr) < 0)
      return fail(error, "cannot open the audio decoder");
    // A stream may give a channel count without an order; the resampler needs a full layout, so
    // the default for that count is filled in, for instance stereo for 2.
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&codec_->ch_layout, codec_->ch_layout.nb_channels);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels_);
    // One resampler changes sample format, rate and channel layout together, so the output is
    // always interleaved signed 16-bit at rate_ with channels_ channels, whatever the file holds.
    if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, rate_, &codec_->ch_layout, codec_->sample_fmt,
                            codec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0)
      return fail(error, "cannot convert the audio format");
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return fail(error, "out of memory");
    return true;
  }

  // Returns fewer than `frames` only at the end. When decodeFrame reports the end,
  // convert(nullptr, 0) puts the resampler's delayed samples into pending_, and the loop copies
  // them out before ended_ stops it.
  int read(int16_t* out, int frames) override {
    int done = 0;
    while (done < frames) {
      // Converted samples waiting from the last frame first.
      if (pendingFrames_ > 0) {
        // n counts frames, but positions in pending_ and out count samples: in stereo,
        // pendingStart_ 10 starts at sample 20.
        int n = std::min(pendingFrames_, frames - done);
        std::memcpy(out + done * channels_, pending_.data() + pendingStart_ * channels_,
                    static_cast<size_t>(n) * channels_ * sizeof(int16_t));
        pendingStart_ += n;
        pendingFrames_ -= n;
        done += n;
        continue;
      }
      if (ended_) break;
      if (!decodeFrame()) {
        // Flush what the resampler still holds, then end.
        convert(nullptr, 0);
        ended_ = true;
      }
    }
    return done;
  }

 private:
  static bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
  }

  static int readPacket(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<FfmpegDecoder*>(opaque);
    // filePos_ never exceeds file_.size(), because seek rejects targets beyond the end, so this
    // subtraction cannot wrap.
    size_t left = self->file_.size() - self->filePos_;
    if (left == 0) return AVERROR_EOF;
    size_t n = std::min(left, static_cast<size_t>(size));
    std::memcpy(buf, self->file_.data() + self->filePos_, n);
    self->filePos_ += n;
    return static_cast<int>(n);
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<FfmpegDecoder*>(opaque);
    int64_t size = static_cast<int64_t>(self->file_.size());
    // AVSEEK_SIZE asks only for the total size and does not move. AVSEEK_FORCE is masked off
    // because an in-memory seek costs nothing.
    if (whence & AVSEEK_SIZE) return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = static_cast<int64_t>(self->filePos_); break;
      case SEEK_END: base = size; break;
      default: return -1;
    }
    int64_t target = base + offset;
    // A target outside 0 to size returns -1 and leaves filePos_ where it was.
    if (target < 0 || target > size) return -1;
    self->filePos_ = static_cast<size_t>(target);
    return target;
  }

  // Decodes the next frame of the audio stream into the pending samples; false at the end.
  bool decodeFrame() {
    for (;;) {
      // EAGAIN means the decoder needs more input, so a packet is read and the loop asks again.
      // Any other error ends the sound like AVERROR_EOF.
      int rc = avcodec_receive_frame(codec_, frame_);
      if (rc == 0) {
        convert(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
        av_frame_unref(frame_);
        return true;
      }
      if (rc == AVERROR_EOF) return false;
      if (rc != AVERROR(EAGAIN)) return false;
      if (flushed_) return false;
      rc = av_read_frame(format_, packet_);
      // At the end of input (or a read error) a null packet starts the decoder's draining.
      // flushed_ makes the next EAGAIN end the loop instead of reading again.
      if (rc < 0) {
        avcodec_send_packet(codec_, nullptr);
        flushed_ = true;
        continue;
      }
      // Packets of other streams, such as video or cover art, are dropped unsent.
      if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
      av_packet_unref(packet_);
    }
  }

  void convert(const uint8_t** in, int inFrames) {
    // swr_get_out_samples bounds the output for inFrames new frames plus what the resampler holds;
    // with 0 frames and null input, swr_convert drains that held part.
    int outMax = swr_get_out_samples(swr_, inFrames);
    if (outMax <= 0) return;
    pending_.resize(static_cast<size_t>(outMax) * channels_);
    uint8_t* outPtr = reinterpret_cast<uint8_t*>(pending_.data());
    int n = swr_convert(swr_, &outPtr, outMax, in, inFrames);
    // pending_ is overwritten from its start. read calls decodeFrame only once pendingFrames_ is
    // 0, so no waiting samples are lost.
    pendingStart_ = 0;
    pendingFrames_ = n > 0 ? n : 0;
  }

  std::vector<uint8_t> file_;
  size_t filePos_ = 0;
  int rate_ = 44100, channels_ = 2;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  bool flushed_ = false, ended_ = false;
  std::vector<int16_t> pending_;
  int pendingStart_ = 0, pendingFrames_ = 0;
};
}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::open(std::vector<uint8_t> file, int rate, int channels,
                                                 std::string* error) {
  // Bad arguments are corrected, not refused: 6 channels become 2, and a rate of 0 becomes 44100.
  if (channels != 1 && channels != 2) channels = 2;
  if (rate <= 0) rate = 44100;
  // av_log_set_level is global, so this quiets FFmpeg's logging for the whole process, not just
  // this decoder.
  av_log_set_level(AV_LOG_QUIET);
  auto decoder = std::make_unique<FfmpegDecoder>();
  if (!decoder->init(std::move(file), rate, channels, error)) return nullptr;
  return decoder;
}
