// FFmpeg, loaded the first time a video or sound file is opened. Linking the libraries would load them and
// the hundred and more libraries they need at every start of every program, most of which never open a
// video. Each FFmpeg function the platform layer calls is defined here under its own name: the first call
// opens the library of the version the build was made against and looks the function up there.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/version.h>
#include <libswresample/swresample.h>
#include <libswresample/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
// Two macro levels make the argument expand before it is stringised.
// KV_FFMPEG_STR(LIBAVUTIL_VERSION_MAJOR) yields the number's digits, while a single # would yield
// the macro's own name as text.
#define KV_FFMPEG_STR2(x) #x
#define KV_FFMPEG_STR(x) KV_FFMPEG_STR2(x)

// These values index both kLibraryFiles and the handle table in ffmpegFunction. kLibraryCount
// sizes both, so it must stay last.
enum FfmpegLibrary { kAvutil, kAvcodec, kAvformat, kSwscale, kSwresample, kLibraryCount };

// Each file name carries the major version from the headers compiled against. If
// LIBAVUTIL_VERSION_MAJOR were 58, the first entry would read "libavutil.so.58", so only a library
// with the ABI those headers describe is opened.
const char* const kLibraryFiles[kLibraryCount] = {
    "libavutil.so." KV_FFMPEG_STR(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." KV_FFMPEG_STR(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." KV_FFMPEG_STR(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." KV_FFMPEG_STR(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." KV_FFMPEG_STR(LIBSWRESAMPLE_VERSION_MAJOR),
};

// The function `name` of `library`. A library or function that is missing ends the program with a message
// naming it, as the dynamic loader did when the libraries were linked.
void* ffmpegFunction(FfmpegLibrary library, const char* name) {
  // Function-local statics are initialised once, even when threads race. The mutex serialises the
  // lazy opens and look-ups, and each handle stays open for the life of the process.
  static std::mutex mutex;
  static void* handles[kLibraryCount] = {};
  std::lock_guard<std::mutex> lock(mutex);
  // RTLD_NOW resolves the library's own undefined symbols at open, so a broken dependency fails
  // here and not in the middle of a call. RTLD_LOCAL keeps its symbols out of the global scope
  // used to relocate later libraries.
  if (!handles[library]) handles[library] = dlopen(kLibraryFiles[library], RTLD_NOW | RTLD_LOCAL);
  // Looking up by handle searches that library and its dependencies, not the program's global
  // scope, where the same-named wrapper defined in this file could be found instead.
  void* fn = handles[library] ? dlsym(handles[library], name) : nullptr;
  if (!fn) {
    // dlerror returns the text of the last failed dlopen or dlsym, or null when none was recorded;
    // "not found" covers that case.
    const char* why = dlerror();
    std::fprintf(stderr, "FFmpeg: cannot load %s from %s (%s)\n", name, kLibraryFiles[library], why ? why : "not found");
    // _Exit ends the process at once, with no atexit handlers and no static destructors, while the
    // lock is still held. stderr is unbuffered, so the message above is already out.
    std::_Exit(1);
  }
  // The caller stores this in its own static, so each name reaches this function at most once per
  // successful call site.
  return fn;
}
}  // namespace

// Defines `name` to call the library's own function of that name, looked up once.
#define KV_FFMPEG_CALL(library, ret, name, params, args)                                           \
  extern "C" ret name params {                                                                     \
    using Fn = ret(*) params;                                                                      \
    static const Fn fn = reinterpret_cast<Fn>(ffmpegFunction(library, #name));                     \
    return fn args;                                                                                \
  }

// Each line defines an extern "C" function with FFmpeg's own name, so callers that include the
// FFmpeg headers link to it. Its static pointer is looked up on the first call only, and later
// calls jump straight through. The first argument must name the library that exports the function:
// av_packet_alloc lives in kAvcodec, av_frame_alloc in kAvutil. A wrong choice ends the program on
// the first call. The parameter list must match the header declaration, or the definition
// conflicts with it at compile time; the last list repeats those parameter names in order.
KV_FFMPEG_CALL(kAvutil, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels))
KV_FFMPEG_CALL(kAvformat, int, av_find_best_stream, (AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec **decoder_ret, int flags), (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
KV_FFMPEG_CALL(kAvutil, AVFrame *, av_frame_alloc, (void), ())
KV_FFMPEG_CALL(kAvutil, void, av_frame_free, (AVFrame **frame), (frame))
KV_FFMPEG_CALL(kAvutil, int, av_frame_get_buffer, (AVFrame *frame, int align), (frame, align))
KV_FFMPEG_CALL(kAvutil, void, av_frame_unref, (AVFrame *frame), (frame))
KV_FFMPEG_CALL(kAvutil, void, av_free, (void *ptr), (ptr))
KV_FFMPEG_CALL(kAvutil, void, av_freep, (void *ptr), (ptr))
KV_FFMPEG_CALL(kAvformat, int, av_interleaved_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
KV_FFMPEG_CALL(kAvutil, void, av_log_set_level, (int level), (level))
KV_FFMPEG_CALL(kAvutil, void *, av_malloc, (size_t size), (size))
KV_FFMPEG_CALL(kAvcodec, AVPacket *, av_packet_alloc, (void), ())
KV_FFMPEG_CALL(kAvcodec, void, av_packet_free, (AVPacket **pkt), (pkt))
KV_FFMPEG_CALL(kAvcodec, void, av_packet_rescale_ts, (AVPacket *pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
KV_FFMPEG_CALL(kAvcodec, void, av_packet_unref, (AVPacket *pkt), (pkt))
KV_FFMPEG_CALL(kAvformat, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
KV_FFMPEG_CALL(kAvutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
KV_FFMPEG_CALL(kAvformat, int, av_write_trailer, (AVFormatContext *s), (s))
KV_FFMPEG_CALL(kAvcodec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
KV_FFMPEG_CALL(kAvcodec, const AVCodec *, avcodec_find_encoder, (enum AVCodecID id), (id))
KV_FFMPEG_CALL(kAvcodec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
KV_FFMPEG_CALL(kAvcodec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
KV_FFMPEG_CALL(kAvcodec, int, avcodec_parameters_from_context, (AVCodecParameters *par, const AVCodecContext *codec), (par, codec))
KV_FFMPEG_CALL(kAvcodec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par), (codec, par))
KV_FFMPEG_CALL(kAvcodec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
KV_FFMPEG_CALL(kAvcodec, int, avcodec_receive_packet, (AVCodecContext *avctx, AVPacket *avpkt), (avctx, avpkt))
KV_FFMPEG_CALL(kAvcodec, int, avcodec_send_frame, (AVCodecContext *avctx, const AVFrame *frame), (avctx, frame))
KV_FFMPEG_CALL(kAvcodec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))
KV_FFMPEG_CALL(kAvformat, AVFormatContext *, avformat_alloc_context, (void), ())
KV_FFMPEG_CALL(kAvformat, int, avformat_alloc_output_context2, (AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename), (ctx, oformat, format_name, filename))
KV_FFMPEG_CALL(kAvformat, void, avformat_close_input, (AVFormatContext **s), (s))
KV_FFMPEG_CALL(kAvformat, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
KV_FFMPEG_CALL(kAvformat, void, avformat_free_context, (AVFormatContext *s), (s))
KV_FFMPEG_CALL(kAvformat, AVStream *, avformat_new_stream, (AVFormatContext *s, const AVCodec *c), (s, c))
KV_FFMPEG_CALL(kAvformat, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options))
KV_FFMPEG_CALL(kAvformat, int, avformat_write_header, (AVFormatContext *s, AVDictionary **options), (s, options))
KV_FFMPEG_CALL(kAvformat, AVIOContext *, avio_alloc_context, (unsigned char *buffer, int buffer_size, int write_flag, void *opaque, int (*read_packet)(void *opaque, uint8_t *buf, int buf_size), int (*write_packet)(void *opaque, uint8_t *buf, int buf_size), int64_t (*seek)(void *opaque, int64_t offset, int whence)), (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
KV_FFMPEG_CALL(kAvformat, int, avio_closep, (AVIOContext **s), (s))
KV_FFMPEG_CALL(kAvformat, void, avio_context_free, (AVIOContext **s), (s))
KV_FFMPEG_CALL(kAvformat, int, avio_open, (AVIOContext **s, const char *url, int flags), (s, url, flags))
KV_FFMPEG_CALL(kSwresample, int, swr_alloc_set_opts2, (struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
KV_FFMPEG_CALL(kSwresample, int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in , int in_count), (s, out, out_count, in, in_count))
KV_FFMPEG_CALL(kSwresample, void, swr_free, (struct SwrContext **s), (s))
KV_FFMPEG_CALL(kSwresample, int, swr_get_out_samples, (struct SwrContext *s, int in_samples), (s, in_samples))
KV_FFMPEG_CALL(kSwresample, int, swr_init, (struct SwrContext *s), (s))
KV_FFMPEG_CALL(kSwscale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext))
KV_FFMPEG_CALL(kSwscale, struct SwsContext *, sws_getCachedContext, (struct SwsContext *context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
KV_FFMPEG_CALL(kSwscale, struct SwsContext *, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
KV_FFMPEG_CALL(kSwscale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
