/*
 * Decodes the first picture of a file with libavformat and libavcodec, then has libswscale convert
 * it to BGRA. Both public functions go through Load, which checks the target size, calls
 * DecodeFirst and passes the frame to Scale. A size of 0 x 0 inside Load means the picture's own.
 * Failures come back as false with a reason, and the FFmpeg objects held in unique_ptr are freed
 * on every return path.
 */
#include "platform/image/ImageLoader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace platform {
namespace {

// The FFmpeg free functions take the address of a pointer, so these deleters pass that of their
// own parameter.
struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Expects sides already checked by Load: at 8192 x 8192 the buffer is 268435456 bytes and a row
// 32768, so the int stride cannot overflow.
bool Scale(const AVFrame& picture, int width, int height, std::vector<uint8_t>* out, std::string* error) {
  SwsContext* scaler = sws_getContext(picture.width, picture.height, AVPixelFormat(picture.format), width, height,
                                      AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scaler) {
    *error = "the picture's pixel format cannot be scaled";
    return false;
  }
  out->assign(size_t(width) * size_t(height) * 4, 0);
  // BGRA is packed, so the first plane holds everything and the other three stay unused.
  uint8_t* planes[4] = {out->data(), nullptr, nullptr, nullptr};
  int strides[4] = {width * 4, 0, 0, 0};
  int rows = sws_scale(scaler, picture.data, picture.linesize, 0, picture.height, planes, strides);
  sws_freeContext(scaler);
  // The whole picture goes in as one slice, so any row count but the full height means failure.
  if (rows != height) {
    *error = "scaling failed";
    return false;
  }
  return true;
}

constexpr const char* kPictureReaders =
    "image2,png_pipe,jpeg_pipe,bmp_pipe,gif,gif_pipe,ico,webp_pipe,tiff_pipe,qoi_pipe,pam_pipe,pgm_pipe,ppm_pipe,pbm_pipe";

constexpr int kLargestSide = 8192;

// The first picture of the file's first video stream.
bool DecodeFirst(const std::string& path, std::unique_ptr<AVFrame, FrameFreer>* picture, std::string* error) {
  AVFormatContext* raw = nullptr;
  // Picture readers only, from the file itself: a playlist or concat list named like a
  // picture would otherwise have libavformat open the other files or addresses it names.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kPictureReaders, 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(&raw, path.c_str(), nullptr, &options);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
  // whether or not the open succeeded.
  av_dict_free(&options);
  if (opened < 0) {
    *error = "not a readable picture";
    return false;
  }
  // Ownership starts after the open succeeded: on failure avformat_open_input has already freed
  // the context.
  std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) {
    *error = "no stream information";
    return false;
  }
  int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) {
    *error = "no picture in the file";
    return false;
  }
  const AVCodecParameters* parameters = format->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) {
    *error = "no decoder for the picture";
    return false;
  }
  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  // The stream's header may tell a small size while a later frame header tells a large
  // one: the decoder itself refuses any frame past the largest picture taken.
  if (decoder) decoder->max_pixels = int64_t(kLargestSide) * kLargestSide;
  if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    *error = "the decoder does not open";
    return false;
  }
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  picture->reset(av_frame_alloc());
  if (!packet || !*picture) {
    *error = "out of memory";
    return false;
  }
  bool flushed = false;
  // Feeds packets until a frame comes out. A decoder that wants more input makes
  // avcodec_receive_frame fail, and the loop reads on.
  while (!flushed) {
    int read = av_read_frame(format.get(), packet.get());
    if (read < 0) {
      // A null packet starts draining, which brings out a picture the decoder was still holding
      // back. Any read error counts as the end of the file, and one last receive follows.
      avcodec_send_packet(decoder.get(), nullptr);
      flushed = true;
    } else if (packet->stream_index == stream) {
      avcodec_send_packet(decoder.get(), packet.get());
    }
    av_packet_unref(packet.get());
    if (avcodec_receive_frame(decoder.get(), picture->get()) == 0) return true;
  }
  *error = "the picture does not decode";
  return false;
}

// Scales to width x height; 0 x 0 keeps the picture's own size (written back).
bool Load(const std::string& path, int* width, int* height, std::vector<uint8_t>* out, std::string* error) {
  std::string ignored;
  // Lets the code below, DecodeFirst and Scale write a reason without testing for null.
  if (!error) error = &ignored;
  // Both sides must be 0: a size of 0 x 100 is not the own size and is refused below.
  const bool own = *width == 0 && *height == 0;
  if (!own && (*width <= 0 || *height <= 0 || *width > kLargestSide || *height > kLargestSide)) {
    *error = "bad target size";
    return false;
  }
  if (!out) {
    *error = "no output";
    return false;
  }
  // This level holds for the whole process, so it also silences FFmpeg's log for other users of
  // the library.
  av_log_set_level(AV_LOG_QUIET);
  std::unique_ptr<AVFrame, FrameFreer> picture;
  if (!DecodeFirst(path, &picture, error)) return false;
  if (picture->width <= 0 || picture->height <= 0) {
    *error = "the picture has no size";
    return false;
  }
  if (own) {
    // The decoder limits the pixel count, not the sides: a 9000 x 10 picture decodes, yet is
    // refused here.
    if (picture->width > kLargestSide || picture->height > kLargestSide) {
      *error = "the picture is too large";
      return false;
    }
    *width = picture->width;
    *height = picture->height;
  }
  return Scale(*picture, *width, *height, out, error);
}

}  // namespace

bool LoadImageBgra(const std::string& path, int width, int height, std::vector<uint8_t>* out, std::string* error) {
  // Load would take 0 x 0 as the picture's own size, and this caller would not learn what that
  // was.
  if (width == 0 && height == 0) {
    if (error) *error = "bad target size";
    return false;
  }
  return Load(path, &width, &height, out, error);
}

bool LoadImageBgraOwnSize(const std::string& path, std::vector<uint8_t>* out, int* width, int* height, std::string* error) {
  int w = 0, h = 0;
  if (!Load(path, &w, &h, out, error)) return false;
  // The sizes are written on success alone, and either pointer may be null.
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

}  // namespace platform
