// AVI reading and writing through libavformat, libavcodec, libswscale and libswresample.
#include "platform/video_file.h"
#include "platform/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
// Stores the reason when the caller gave a place for it and always answers false, so callers write
// return fail(...).
bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// One decoder of one stream of its own demuxer: the picture and the sound are read at different paces,
// so each keeps its own file position and no packets of the other stream pile up in between.
struct StreamDecoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  // Set once the demuxer reports the end; from then on only frames the decoder still holds come
  // out.
  bool drained = false;

  // Every member is freed through its address and each of these calls accepts one left null, so a
  // decoder whose open stopped halfway is freed too.
  ~StreamDecoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  bool open(const char* path, AVMediaType type) {
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0) {
      format = nullptr;
      return false;
    }
    if (avformat_find_stream_info(format, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    // Picks the stream of that type and its decoder; negative when the file has none.
    stream = av_find_best_stream(format, type, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return false;
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0) return false;
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) < 0) return false;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    // On a false result the members already made stay set and the destructor frees them.
    return packet && frame;
  }

  // The next decoded frame into `frame`; false at the end or on an error.
  bool next() {
    // Frames are received before more packets are sent because one packet can give several frames
    // or none; EAGAIN means the decoder needs input, and after draining any non-zero result ends
    // the stream.
    for (;;) {
      int r = avcodec_receive_frame(codec, frame);
      if (r == 0) return true;
      if (r != AVERROR(EAGAIN) || drained) return false;
      r = av_read_frame(format, packet);
      if (r < 0) {
        // A null packet puts the decoder into draining mode, so the loop receives the frames it
        // still buffers until it answers with the end.
        drained = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      // The demuxer is this decoder's own, so packets of other streams are simply dropped.
      if (packet->stream_index == stream) {
        int s = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (s < 0 && s != AVERROR(EAGAIN)) return false;
      } else {
        av_packet_unref(packet);
      }
    }
  }
};

class FfmpegVideoReader : public VideoReader {
 public:
  ~FfmpegVideoReader() override {
    sws_freeContext(scaler_);
    swr_free(&resampler_);
  }

  bool init(const char* path, std::string* error) {
    if (!video_.open(path, AVMEDIA_TYPE_VIDEO)) return fail(error, "no readable picture stream");
    AVStream* vs = video_.format->streams[video_.stream];
    info_.width = video_.codec->width;
    info_.height = video_.codec->height;
    if (info_.width <= 0 || info_.height <= 0 || info_.width > 4096 || info_.height > 4096)
      return fail(error, "bad picture size");
    // With no average rate the inverse time base is used: a time base of 1/15 gives rate 15, scale
    // 1.
    AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : av_inv_q(vs->time_base);
    if (rate.num <= 0 || rate.den <= 0) return fail(error, "bad frame rate");
    info_.rate = rate.num;
    info_.scale = rate.den;
    int64_t frames = vs->nb_frames;
    // Without a frame count the length is derived from the duration: 10000 in a time base of
    // 1/1000 at 30/1 frames per second gives 10000 * (1/1000) / (1/30) = 300 frames.
    if (frames <= 0 && vs->duration > 0) frames = av_rescale_q(vs->duration, vs->time_base, av_inv_q(rate));
    if (frames <= 0 || frames > INT_MAX / 2) return fail(error, "unknown length");
    info_.frameCount = static_cast<int>(frames);
    // The sound is optional: if its stream cannot be opened or converted, hasAudio stays false and
    // the picture still plays.
    if (audio_.open(path, AVMEDIA_TYPE_AUDIO)) {
      AVCodecContext* c = audio_.codec;
      // An unspecified channel order gets the default layout for its channel count, so the
      // resampler has a layout to mix from.
      if (c->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&c->ch_layout, c->ch_layout.nb_channels);
      // The sound device plays mono: a stereo track is mixed down.
      info_.audioChannels = 1;
      info_.audioRate = c->sample_rate;
      AVChannelLayout out;
      av_channel_layout_default(&out, info_.audioChannels);
      // Only the sample format and channel layout change: the output rate equals the input rate,
      // and the output is mono 16-bit.
      if (info_.audioRate > 0 && info_.audioRate <= 192000 &&
          swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, info_.audioRate, &c->ch_layout, c->sample_fmt,
                              c->sample_rate, 0, nullptr) >= 0 &&
          swr_init(resampler_) >= 0) {
        AVStream* as = audio_.format->streams[audio_.stream];
        // Length in sample frames: a duration of 90000 in a time base of 1/90000 at 22050 Hz gives
        // 22050; an unknown duration gives INT_MAX.
        info_.audioLength = as->duration > 0 ? av_rescale_q(as->duration, as->time_base, AVRational{1, info_.audioRate})
                                             : INT_MAX;
        info_.hasAudio = info_.audioLength > 0;
      }
    }
    return true;
  }

  const VideoInfo& info() const override { return info_; }

  bool readFrame(int index, uint8_t* bgr) override {
    if (index < nextFrame_ || index >= info_.frameCount) return false;
    // nextFrame_ counts frames decoded so far; with nextFrame_ 3 and index 5, frames 3, 4 and 5
    // are decoded, frame 5 stays in video_.frame and nextFrame_ becomes 6.
    while (nextFrame_ <= index) {
      if (!video_.next()) return false;
      ++nextFrame_;
    }
    AVFrame* f = video_.frame;
    // The scaler and the caller's buffer are sized for info_, so a frame of another size is
    // refused.
    if (f->width != info_.width || f->height != info_.height) return false;
    // Point sampling at equal sizes only converts the pixel format to packed BGR; the cached
    // context is reused while its parameters stay the same.
    scaler_ = sws_getCachedContext(scaler_, f->width, f->height, static_cast<AVPixelFormat>(f->format), info_.width,
                                   info_.height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    uint8_t* planes[4] = {bgr, nullptr, nullptr, nullptr};
    int pitches[4] = {info_.width * 3, 0, 0, 0};
    // sws_scale returns the number of output rows written, so anything short of the full height is
    // a failure.
    return sws_scale(scaler_, f->data, f->linesize, 0, f->height, planes, pitches) == info_.height;
  }

  int readAudio(int16_t* out, int frames) override {
    if (!info_.hasAudio) return 0;
    int done = 0;
    while (done < frames) {
      // Writes after the samples already filled: done sample frames of audioChannels samples each.
      uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out + static_cast<size_t>(done) * info_.audioChannels)};
      // What the converter still holds first, then the next decoded frame.
      int n = swr_convert(resampler_, dst, frames - done, nullptr, 0);
      if (n < 0) return done;
      if (n > 0) {
        done += n;
        continue;
      }
      if (!audio_.next()) return done;
      AVFrame* f = audio_.frame;
      // Samples that do not fit in the space left stay in the resampler and come out first on the
      // next pass or call.
      n = swr_convert(resampler_, dst, frames - done, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
      if (n < 0) return done;
      done += n;
    }
    return done;
  }

 private:
  // Two demuxers of the same file, so picture and sound are read each at its own position.
  StreamDecoder video_, audio_;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  VideoInfo info_;
  int nextFrame_ = 0;
};

// Sends one frame (or the end, with nullptr) to an encoder and writes what comes out.
bool encodeAndWrite(AVFormatContext* out, AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* packet) {
  // After the frame (or the flush) is sent, every packet the encoder has ready is written; EAGAIN
  // means it wants more input and AVERROR_EOF that a flush is complete.
  if (avcodec_send_frame(codec, frame) < 0) return false;
  for (;;) {
    int r = avcodec_receive_packet(codec, packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // The muxer may choose its own stream time base when the header is written, so each packet's
    // times are converted from the codec's.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (av_interleaved_write_frame(out, packet) < 0) return false;
  }
}

// Owns everything the writer makes, so each early return of platWriteAvi frees it; the file is
// closed only when it was opened.
struct WriterState {
  AVFormatContext* out = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  ~WriterState() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (out) {
      if (out->pb) avio_closep(&out->pb);
      avformat_free_context(out);
    }
  }
};
}  // namespace

std::unique_ptr<VideoReader> VideoReader::open(const char* path, std::string* error) {
  av_log_set_level(AV_LOG_ERROR);  // failures come back as results; FFmpeg's notices are not ours to print
  auto reader = std::make_unique<FfmpegVideoReader>();
  // Game paths ('\' separators, any letter case) name the file on disk.
  if (!reader->init(platResolvePath(path).c_str(), error)) return nullptr;
  return reader;
}

bool platWriteAvi(const char* path, int width, int height, int fps, const std::vector<std::vector<uint8_t>>& rgbFrames,
                  const std::vector<int16_t>& pcm, int sampleRate, std::string* error) {
  av_log_set_level(AV_LOG_ERROR);
  // Even sizes are required because 4:2:0 pictures keep colour at half the width and height.
  if (width <= 0 || height <= 0 || width % 2 || height % 2 || fps <= 0 || rgbFrames.empty())
    return fail(error, "bad video parameters");
  for (const auto& f : rgbFrames)
    if (f.size() != static_cast<size_t>(width) * height * 3) return fail(error, "a picture of the wrong size");
  WriterState w;
  if (avformat_alloc_output_context2(&w.out, nullptr, "avi", path) < 0 || !w.out) return fail(error, "no AVI muxer");
  const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!mjpeg) return fail(error, "no MJPEG encoder");
  AVStream* vs = avformat_new_stream(w.out, nullptr);
  w.video = avcodec_alloc_context3(mjpeg);
  if (!vs || !w.video) return fail(error, "out of memory");
  w.video->width = width;
  w.video->height = height;
  // A time base of 1/fps makes each picture's timestamp its index.
  w.video->time_base = AVRational{1, fps};
  w.video->framerate = AVRational{fps, 1};
  w.video->pix_fmt = AV_PIX_FMT_YUVJ420P;
  w.video->color_range = AVCOL_RANGE_JPEG;
  w.video->thread_count = 1;
  // A fixed quantiser of 3 instead of a bit rate; global_quality is given in lambda units.
  w.video->flags |= AV_CODEC_FLAG_QSCALE;
  w.video->global_quality = FF_QP2LAMBDA * 3;
  if (avcodec_open2(w.video, mjpeg, nullptr) < 0 || avcodec_parameters_from_context(vs->codecpar, w.video) < 0)
    return fail(error, "cannot open the MJPEG encoder");
  vs->time_base = w.video->time_base;
  AVStream* as = nullptr;
  if (!pcm.empty()) {
    const AVCodec* pcmCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    as = avformat_new_stream(w.out, nullptr);
    w.audio = pcmCodec ? avcodec_alloc_context3(pcmCodec) : nullptr;
    if (!as || !w.audio) return fail(error, "no PCM encoder");
    w.audio->sample_rate = sampleRate;
    w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&w.audio->ch_layout, 1);
    // A time base of 1/sampleRate makes each sound block's timestamp its first sample's index.
    w.audio->time_base = AVRational{1, sampleRate};
    if (avcodec_open2(w.audio, pcmCodec, nullptr) < 0 || avcodec_parameters_from_context(as->codecpar, w.audio) < 0)
      return fail(error, "cannot open the PCM encoder");
    as->time_base = w.audio->time_base;
  }
  // The file is opened only after every stream is set up, just before the header is written.
  if (avio_open(&w.out->pb, path, AVIO_FLAG_WRITE) < 0) return fail(error, "cannot create the file");
  if (avformat_write_header(w.out, nullptr) < 0) return fail(error, "cannot write the header");
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (!w.frame || !w.packet) return fail(error, "out of memory");
  w.scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUVJ420P, SWS_POINT, nullptr,
                            nullptr, nullptr);
  if (!w.scaler) return fail(error, "no colour converter");
  // Sound in blocks of a tenth of a second, each written before the picture of its time.
  size_t pcmDone = 0;
  // A tenth of a second, at least one sample: 22050 Hz gives blocks of 2205.
  const size_t block = static_cast<size_t>(std::max(1, sampleRate / 10));
  // Writes whole blocks until the sound reaches upTo or its end; with no sound stream it writes
  // nothing.
  auto writeSound = [&](size_t upTo) {
    while (as && pcmDone < std::min(upTo, pcm.size())) {
      const size_t n = std::min(block, pcm.size() - pcmDone);
      // The frame is unreferenced first so av_frame_get_buffer gets one without buffers, as the
      // same frame carries both pictures and sound.
      av_frame_unref(w.frame);
      w.frame->format = AV_SAMPLE_FMT_S16;
      w.frame->nb_samples = static_cast<int>(n);
      w.frame->sample_rate = sampleRate;
      av_channel_layout_default(&w.frame->ch_layout, 1);
      if (av_frame_get_buffer(w.frame, 0) < 0) return false;
      std::memcpy(w.frame->data[0], pcm.data() + pcmDone, n * 2);
      w.frame->pts = static_cast<int64_t>(pcmDone);
      if (!encodeAndWrite(w.out, w.audio, as, w.frame, w.packet)) return false;
      pcmDone += n;
    }
    return true;
  };
  for (size_t i = 0; i < rgbFrames.size(); ++i) {
    // The sound up to the end of picture i: at 22050 Hz and 15 fps, i = 0 asks for 1470 samples,
    // and the loop writes one whole block of 2205, so the sound runs up to a block ahead of the
    // pictures.
    if (!writeSound((i + 1) * static_cast<size_t>(sampleRate) / static_cast<size_t>(fps)))
      return fail(error, "cannot write the sound");
    av_frame_unref(w.frame);
    w.frame->format = AV_PIX_FMT_YUVJ420P;
    w.frame->width = width;
    w.frame->height = height;
    if (av_frame_get_buffer(w.frame, 0) < 0) return fail(error, "out of memory");
    const uint8_t* src[1] = {rgbFrames[i].data()};
    int srcPitch[1] = {width * 3};
    sws_scale(w.scaler, src, srcPitch, 0, height, w.frame->data, w.frame->linesize);
    w.frame->pts = static_cast<int64_t>(i);
    if (!encodeAndWrite(w.out, w.video, vs, w.frame, w.packet)) return fail(error, "cannot write a picture");
  }
  // Sound longer than the pictures is written after the last one.
  if (!writeSound(pcm.size())) return fail(error, "cannot write the sound");
  // A null frame flushes each encoder so the packets it still holds are written before the
  // trailer.
  if (!encodeAndWrite(w.out, w.video, vs, nullptr, w.packet)) return fail(error, "cannot finish the pictures");
  if (as && !encodeAndWrite(w.out, w.audio, as, nullptr, w.packet)) return fail(error, "cannot finish the sound");
  if (av_write_trailer(w.out) < 0) return fail(error, "cannot finish the file");
  return true;
}
