#include "third/VCodecWrapper/ffmpeg/FFDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Sonvix/WVideo/VideoDefs.h"
#include "third/VCodecWrapper/ffmpeg/FFCommon.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace {

constexpr const char* kFFDecoderSource = "third/VCodecWrapper/ffmpeg/FFDecoder";
constexpr uint32_t kMaxPrivateData = 16;
constexpr uint32_t kWmvHeaderBytes = 5;

}  // namespace

struct FFDecoderContext {
  uint32_t codecId = 0;
  const AVCodec* codec = nullptr;
  AVCodecContext* avctx = nullptr;
  AVFrame* frame = nullptr;    // the picture kept from the last call
  AVFrame* scratch = nullptr;  // receives the next picture
  AVPacket* packet = nullptr;
  bool firstFrame = true;  // WMV9: until the decoder is opened
  BITMAPINFOHEADER format{};
  uint8_t privateData[kMaxPrivateData] = {};
  uint32_t privateLength = 0;
};

namespace {

void FreeLocked(FFDecoderContext* context) {
  avcodec_free_context(&context->avctx);
  av_packet_free(&context->packet);
  av_frame_free(&context->frame);
  av_frame_free(&context->scratch);
  delete context;
}

// A context set up for the output format; WMV9 also gets its private data as extradata.
AVCodecContext* MakeCodecContext(const FFDecoderContext& context) {
  AVCodecContext* avctx = avcodec_alloc_context3(context.codec);
  if (!avctx) return nullptr;
  avctx->width = context.format.biWidth;
  avctx->height = context.format.biHeight;
  avctx->bit_rate = 1024000;
  avctx->pix_fmt = AV_PIX_FMT_YUV420P;
  avctx->time_base = AVRational{1001, 25025};
  avctx->thread_count = 1;
  avctx->thread_type = FF_THREAD_SLICE;
  avctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (context.codecId == kCodecWmv9 && context.privateLength > 0) {
    avctx->extradata = static_cast<uint8_t*>(av_mallocz(context.privateLength + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!avctx->extradata) {
      avcodec_free_context(&avctx);
      return nullptr;
    }
    std::memcpy(avctx->extradata, context.privateData, context.privateLength);
    avctx->extradata_size = int(context.privateLength);
  }
  return avctx;
}

// Reads the in-band header of a WMV9 frame and opens (or reopens) the decoder when the
// private data calls for it. False fails the call; *data and *length skip the header.
bool PrepareWmv9(FFDecoderContext* context, const uint8_t** data, uint32_t* length) {
  bool carried = false;
  bool changed = false;
  if ((*data)[0] == 'I') {
    if (*length < kWmvHeaderBytes) return false;
    const uint32_t size = uint32_t((*data)[1]) | uint32_t((*data)[2]) << 8 | uint32_t((*data)[3]) << 16 |
                          uint32_t((*data)[4]) << 24;
    // The length comes from the sender: the bytes it names must be there.
    if (size > kMaxPrivateData || *length - kWmvHeaderBytes < size) return false;
    const uint8_t* bytes = *data + kWmvHeaderBytes;
    if (size != context->privateLength || std::memcmp(bytes, context->privateData, size) != 0) {
      std::memcpy(context->privateData, bytes, size);
      context->privateLength = size;
      changed = true;
    }
    carried = true;
    *data += kWmvHeaderBytes + size;
    *length -= kWmvHeaderBytes + size;
  } else {
    *data += 1;
    *length -= 1;
  }
  const bool opened = !context->firstFrame;
  if (opened && !changed) return true;
  if (!opened && !carried) return false;
  // The lines are written outside FFLock: a log hook may call back into the codecs.
  if (opened) VCodecWrapper_Log(kFFDecoderSource, "wmv9 codec private data changed.\n");
  bool ok = false;
  {
    FFMPEG_DEC::FFAutoLock lock;
    avcodec_free_context(&context->avctx);
    context->avctx = MakeCodecContext(*context);
    ok = context->avctx && avcodec_open2(context->avctx, context->codec, nullptr) >= 0;
    if (!ok) avcodec_free_context(&context->avctx);
  }
  if (!ok) {
    VCodecWrapper_Log(kFFDecoderSource, "Failed to open wmv9 codec.\n");
    return false;
  }
  context->firstFrame = false;
  return true;
}

bool IsPlanar420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

// Copies rows of `width` bytes to *to, never more than *room bytes in all; moves both on.
void CopyPicturePlane(uint8_t** to, size_t* room, const uint8_t* from, int lineSize, int width, int rows) {
  for (int row = 0; row < rows && *room != 0; ++row) {
    const size_t bytes = std::min(size_t(width), *room);
    std::memcpy(*to, from + ptrdiff_t(row) * lineSize, bytes);
    *to += bytes;
    *room -= bytes;
  }
}

}  // namespace

FFDecoderContext* FFDecoder_Open(const BITMAPINFOHEADER* format, uint32_t codecId) {
  FFCommon_Init();
  if (!format) return nullptr;
  auto* context = new (std::nothrow) FFDecoderContext();
  if (!context) return nullptr;
  VCodecWrapper_Log(kFFDecoderSource, "_DllDecOpen,codecid = %d,width = %d,height = %d.compression = %u.\n", int(codecId),
                    int(format->biWidth), int(format->biHeight), unsigned(format->biCompression));
  const char* failure = nullptr;  // written after FFLock is let go
  bool opened = false;
  {
    FFMPEG_DEC::FFAutoLock lock;
    const bool known = codecId == kCodecWmv9 || codecId == kCodecH264 || codecId == kCodecVp8 ||
                       codecId == kCodecVp9 || codecId == kCodecH265;
    context->codec = known ? FFCommon_Decoder(codecId) : nullptr;
    context->codecId = codecId;
    context->format = *format;
    if (context->codec) {
      context->packet = av_packet_alloc();
      if (context->packet) context->avctx = MakeCodecContext(*context);
      if (context->avctx) {
        context->frame = av_frame_alloc();
        context->scratch = av_frame_alloc();
      }
      if (!context->packet) {
        failure = "Failed to alloc codec AVPacket.\n";
      } else if (!context->avctx) {
        failure = "Failed to alloc codec context.\n";
      } else if (!context->frame || !context->scratch) {
        failure = "Failed to alloc codec frame.\n";
      } else if (codecId != kCodecWmv9 && avcodec_open2(context->avctx, context->codec, nullptr) < 0) {
        failure = "Failed to open codec.\n";
      } else if (format->biCompression != WVideo::FOURCC_I420 && format->biCompression != WVideo::FOURCC_YV12) {
        failure = "Not support csp converter.\n";
      } else {
        opened = true;
      }
    }
    context->firstFrame = true;
    if (!opened) FreeLocked(context);
  }
  if (failure) VCodecWrapper_Log(kFFDecoderSource, "%s", failure);
  if (!opened) return nullptr;
  return context;
}

bool FFDecoder_Decode(FFDecoderContext* context, VideoDecodeBuffer* buffer, bool copyOut) {
  if (!context || !context->avctx || !buffer) return false;
  const uint8_t* data = buffer->input;
  uint32_t length = data ? buffer->inputLength : 0;
  if (context->codecId == kCodecWmv9) {
    if (length == 0) return false;
    if (!PrepareWmv9(context, &data, &length)) return false;
  }
  if (length == 0 || length > uint32_t(INT32_MAX)) return false;

  // One packet in, every picture it gives out; the last one is kept.
  context->packet->data = const_cast<uint8_t*>(data);
  context->packet->size = int(length);
  const int sent = avcodec_send_packet(context->avctx, context->packet);
  av_packet_unref(context->packet);
  context->firstFrame = false;
  bool picture = false;
  if (sent >= 0 || sent == AVERROR(EAGAIN)) {
    while (avcodec_receive_frame(context->avctx, context->scratch) >= 0) {
      av_frame_unref(context->frame);
      av_frame_move_ref(context->frame, context->scratch);
      picture = true;
    }
  }
  if (!picture) return false;
  const AVFrame* frame = context->frame;
  const int width = context->format.biWidth;
  const int height = context->format.biHeight;
  // Only 8-bit 4:2:0 has the planes copied below; anything else the sender chose is refused.
  if (frame->width != width || frame->height != height || !IsPlanar420(frame->format)) return false;
  if (!copyOut) return true;
  if (!buffer->output) return false;
  const bool yv12 = context->format.biCompression == WVideo::FOURCC_YV12;
  const int chromaRows = (height + 1) / 2;
  const int chromaWidth = width / 2;
  // The caller's buffer holds the output format's image, width x height x 12 / 8 bytes. At an
  // odd height the chroma planes' rounded-up rows need half a row more than that: the copy
  // stops at the end of the image instead of writing past the buffer.
  const size_t image = size_t(height) * size_t(width) * 12 / 8;
  size_t room = image;
  uint8_t* out = buffer->output;
  CopyPicturePlane(&out, &room, frame->data[0], frame->linesize[0], width, height);
  const int second = yv12 ? 2 : 1;
  const int third = yv12 ? 1 : 2;
  CopyPicturePlane(&out, &room, frame->data[second], frame->linesize[second], chromaWidth, chromaRows);
  CopyPicturePlane(&out, &room, frame->data[third], frame->linesize[third], chromaWidth, chromaRows);
  buffer->outputSize = uint32_t(image);
  return buffer->outputSize >= 1;
}

void FFDecoder_Close(FFDecoderContext* context) {
  if (!context) return;
  VCodecWrapper_Log(kFFDecoderSource, "_DllDecClose,context = %u.\n", unsigned(reinterpret_cast<uintptr_t>(context)));
  FFMPEG_DEC::FFAutoLock lock;
  FreeLocked(context);
}
