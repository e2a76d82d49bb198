/*
 * Turns each raw picture into the encoder's input through a chain of optional steps: convert,
 * flip, rotate, mirror, draw texts, preview, scale. SetPreProcessNodeParam decides which steps are
 * needed and prepares the converter and two scratch buffers; Process then only follows those
 * decisions. Each step reads the current picture, writes the spare buffer and swaps the two.
 * SetPreProcessNodeParam must therefore come before Process, and SetEncodeFormat supplies the
 * final size. Uninit drops the buffers, after which Process refuses pictures until a format is set
 * again.
 */
#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeYuv.h"

#include <libyuv.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "Sonvix/WVideo/ImageConvert.h"
#include "Sonvix/WVideo/WVideo.h"

namespace WVideo {

namespace {

constexpr const char* kNodeYuvSource = "Sonvix/WVideo/PreProcess/VideoPreProcessNodeYuv";
constexpr int32_t kMaxConvertMode = 5;
// Above this the scratch pair counts as not allocated: no camera gives such pictures,
// and width x height x 3 must stay within 32 bits.
constexpr uint64_t kMaxScratchBytes = uint64_t(16384) * 16384 * 3;

bool IsPlanar420(uint32_t compression) {
  return compression == FOURCC_I420 || compression == FOURCC_YV12 || compression == FOURCC_IYUV;
}

bool IsBottomUpRgb(uint32_t compression) {
  return compression == 0 || compression == 3 || compression == FOURCC_RGB5 || compression == FOURCC_RGB6;
}

// Luma plus two chroma planes whose sides round up: 640x480 gives 307200 + 2 * 320 * 240 = 460800.
uint64_t I420Bytes(uint64_t width, uint64_t height) { return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2); }

// The three planes of a tight 4:2:0 picture; "YV12" keeps V before U.
struct Planes {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int strideY;
  int strideUV;
};

// Only computes addresses inside base, which stays the caller's. For 640x480 the first chroma
// plane starts at 307200 and the second at 384000; "YV12" swaps which of them is U.
Planes PlanesOf(uint8_t* base, int width, int height, uint32_t compression) {
  Planes planes{};
  planes.strideY = width;
  planes.strideUV = width / 2;
  planes.y = base;
  uint8_t* first = base + size_t(width) * height;
  uint8_t* second = first + size_t(width / 2) * (height / 2);
  planes.u = compression == FOURCC_YV12 ? second : first;
  planes.v = compression == FOURCC_YV12 ? first : second;
  return planes;
}

}  // namespace

CVideoPreProcessBaseYuv::CVideoPreProcessBaseYuv(uint32_t streamId) : m_streamId(streamId) {}

CVideoPreProcessBaseYuv::~CVideoPreProcessBaseYuv() { Uninit(); }

void CVideoPreProcessBaseYuv::FreeScratch() {
  m_scratchA.reset();
  m_scratchB.reset();
  m_scratchSize = 0;
}

void CVideoPreProcessBaseYuv::DestroyConverter() {
  if (m_converter) TImage_Convert_Destroy(&m_converter);
  m_converter = nullptr;
}

// The old converter goes first, so a failed creation leaves the handle null, and Process refuses
// pictures while m_converting is set.
bool CVideoPreProcessBaseYuv::MakeConverter(bool flip) {
  DestroyConverter();
  m_converter = TImage_Convert_Create();
  if (!m_converter) {
    WVideo_Log(kNodeYuvSource, __LINE__, "ERR:CreateImgConverter stmid[%d] TImage_Convert_Create Fail!\n", int(m_streamId));
    WVideo_Log(kNodeYuvSource, __LINE__, "ERR:SetParam stmid[%d] CreateImgConverter failed\n", int(m_streamId));
    return false;
  }
  if (!TImage_Convert_SetFormat(m_converter, &m_inFormat, &m_i420Format, flip)) {
    WVideo_Log(kNodeYuvSource, __LINE__, "ERR:CreateImgConverter stmid[%d] TImage_Convert_SetFormat,input compression = %u.\n",
               int(m_streamId), unsigned(m_inFormat.biCompression));
  }
  return true;
}

bool CVideoPreProcessBaseYuv::SetPreProcessNodeParam(NodeParam* param) {
  if (!param) return false;
  m_deinterlace = param->deinterlace;
  m_denoise = param->denoise;
  m_rotation = param->rotation;
  // A mode outside 0 to 5 leaves the earlier one in force.
  if (param->convertMode >= 0 && param->convertMode <= kMaxConvertMode) m_convertMode = param->convertMode;
  m_inFormat = param->format;
  WVideo_Log(kNodeYuvSource, __LINE__,
             "SetPreProcessNodeParam m_biInCap  w:%d, h:%d,  input compression:%d, output .biCompression:%d",
             m_inFormat.biWidth, m_inFormat.biHeight, int(m_inFormat.biCompression),
             int(m_i420Format.biCompression));

  // Kept before the new format is worked out, for the comparison at the end that tells the text
  // writer about a change.
  const BITMAPINFOHEADER previous = m_processedFormat;
  // From here on the stored sizes are positive, as strides and plane offsets need. The sign of the
  // height is still in param->format and is read from there for the flip.
  m_inFormat.biWidth = std::abs(m_inFormat.biWidth);
  m_inFormat.biHeight = std::abs(m_inFormat.biHeight);
  const uint64_t width = uint64_t(m_inFormat.biWidth);
  const uint64_t height = uint64_t(m_inFormat.biHeight);

  // Three bytes a pixel in 64-bit arithmetic, so the product cannot wrap before it is checked:
  // 1920x1080 needs 6220800 bytes per buffer. Buffers that are already large enough are kept when
  // the format shrinks.
  const uint64_t scratch = width * height * 3;
  if (m_scratchSize < scratch || !m_scratchA || !m_scratchB) {
    FreeScratch();
    if (scratch <= kMaxScratchBytes) {
      m_scratchA.reset(new (std::nothrow) uint8_t[scratch]);
      m_scratchB.reset(new (std::nothrow) uint8_t[scratch]);
    }
    if (!m_scratchA || !m_scratchB) {
      WVideo_Log(kNodeYuvSource, __LINE__, "ERR:SetParam stmid[%d] malloc proc buff failed!", int(m_streamId));
      // Every picture is refused until a later format gets its buffers.
      FreeScratch();
    } else {
      m_scratchSize = uint32_t(scratch);
    }
  }

  // A negative height and a requested flip cancel each other out.
  bool flip = (param->format.biHeight < 0) != (param->vflip != 0);
  m_mirror = param->hflip;

  // The result is true when the capture is already I420 and could be used without conversion.
  bool planar = GetI420Format(m_inFormat, &m_i420Format);
  // Rotation works on three separate planes, so the intermediate format is forced to I420 and the
  // picture has to go through the converter. An angle other than these three counts as no
  // rotation.
  if (m_rotation == 90 || m_rotation == 180 || m_rotation == 270) {
    m_i420Format.biPlanes = 3;
    m_i420Format.biBitCount = 12;
    m_i420Format.biCompression = FOURCC_I420;
    planar = false;
  } else {
    m_rotation = 0;
  }
  // RGB bottom-up layouts turn the flip around: the converter flips those on its own.
  flip = flip != IsBottomUpRgb(m_inFormat.biCompression);
  // For example, compression 0 with a positive height and no vflip starts as false and becomes
  // true here, as the I420 side does not turn it back. With a negative height it ends as false.
  flip = flip != IsBottomUpRgb(m_i420Format.biCompression);
  m_flip = flip ? 1 : 0;

  if (m_inFormat.biCompression == FOURCC_MJPG) {
    // Motion-JPEG is flipped after decoding, as an I420 picture.
    m_converting = 1;
    MakeConverter(false);
  } else {
    // An upright planar picture needs no converter and is read straight from the capture buffer.
    m_converting = (!planar || flip) ? 1 : 0;
    if (m_converting) {
      MakeConverter(flip);
    } else {
      DestroyConverter();
    }
  }

  m_processedFormat = m_i420Format;
  param->format = m_i420Format;
  // Only the outgoing formats swap sides: 640x480 turned by 90 degrees becomes 480x640.
  // m_i420Format keeps the size before rotation, which Process needs for the steps up to that
  // point.
  if (m_rotation == 90 || m_rotation == 270) {
    std::swap(m_processedFormat.biWidth, m_processedFormat.biHeight);
    std::swap(param->format.biWidth, param->format.biHeight);
  }
  if (std::memcmp(&previous, &m_processedFormat, sizeof previous) != 0) m_textWriter.SetFormat(m_processedFormat);
  return true;
}

// Returns false without a picture, a needed converter or the scratch buffers. It also changes the
// input record: its length, and after a rotation its size, follow the picture through the steps.
bool CVideoPreProcessBaseYuv::Process(VideoSampleInfo* in, VideoSampleInfo* out) {
  if (!in || !out || !in->data) return false;
  if (m_converting && !m_converter) return false;
  if (!m_scratchA || !m_scratchB) return false;

  const int inWidth = m_i420Format.biWidth;
  const int inHeight = m_i420Format.biHeight;
  const int procWidth = m_processedFormat.biWidth;
  const int procHeight = m_processedFormat.biHeight;
  uint8_t* current = in->data;
  uint8_t* spare = m_scratchA.get();
  // Call after a step has filled spare. The first call makes A current and B spare, the next one
  // the reverse, so a step never reads and writes the same buffer.
  auto advance = [&] {
    current = spare;
    spare = (spare == m_scratchA.get()) ? m_scratchB.get() : m_scratchA.get();
  };

  if (m_converting && m_convertMode == 0) {
    // Bytes per input row: 640 pixels of 16 bits give 1280. The output row is as long as the input
    // width, matching the luma stride that PlanesOf assumes.
    const int srcStride = m_inFormat.biWidth * m_inFormat.biBitCount / 8;
    if (TImage_Convert_Process(m_converter, in->data, in->length, srcStride, spare, m_inFormat.biWidth) != 0) {
      return false;
    }
    // The picture is now in I420, so the captured length no longer describes it; preview and
    // output take their length from here.
    in->length = m_i420Format.biSizeImage;
    advance();
  }
  // An unconverted picture is read in place: it must hold a whole I420 picture.
  if (current == in->data && in->length < I420Bytes(uint64_t(inWidth), uint64_t(inHeight))) return false;

  if (m_inFormat.biCompression == FOURCC_MJPG && m_flip) {
    const Planes src = PlanesOf(current, inWidth, inHeight, m_i420Format.biCompression);
    const Planes dst = PlanesOf(spare, inWidth, inHeight, m_i420Format.biCompression);
    // The negative height makes libyuv write the rows in reverse order. As with the rotation and
    // mirror steps, a failure skips the swap and the picture goes on unchanged.
    if (libyuv::I420Copy(src.y, src.strideY, src.u, src.strideUV, src.v, src.strideUV, dst.y, dst.strideY, dst.u,
                         dst.strideUV, dst.v, dst.strideUV, inWidth, -inHeight) == 0) {
      advance();
    }
  }
  if (m_rotation != 0) {
    // The source is laid out with the size before rotation, the destination with the size after
    // it.
    const Planes src = PlanesOf(current, inWidth, inHeight, m_i420Format.biCompression);
    const Planes dst = PlanesOf(spare, procWidth, procHeight, m_processedFormat.biCompression);
    if (libyuv::I420Rotate(src.y, src.strideY, src.u, src.strideUV, src.v, src.strideUV, dst.y, dst.strideY, dst.u,
                           dst.strideUV, dst.v, dst.strideUV, inWidth, inHeight,
                           libyuv::RotationMode(m_rotation)) == 0) {
      // The size check before scaling compares these fields with the encoder's size, so they must
      // follow the rotation.
      in->width = uint32_t(procWidth);
      in->height = uint32_t(procHeight);
      advance();
    }
  }
  if (m_mirror) {
    const Planes src = PlanesOf(current, procWidth, procHeight, m_processedFormat.biCompression);
    const Planes dst = PlanesOf(spare, procWidth, procHeight, m_processedFormat.biCompression);
    if (libyuv::I420Mirror(src.y, src.strideY, src.u, src.strideUV, src.v, src.strideUV, dst.y, dst.strideY, dst.u,
                           dst.strideUV, dst.v, dst.strideUV, procWidth, procHeight) == 0) {
      advance();
    }
  }
  // Drawn after rotation and mirroring, so the letters are not turned with the picture, and before
  // the callback and scaling, so both get the texts.
  m_textWriter.Draw(current, procWidth);

  if (m_callback) {
    m_preview = VideoSampleInfo{};
    m_preview.width = uint32_t(procWidth);
    m_preview.height = uint32_t(procHeight);
    m_preview.dataType = m_processedFormat.biCompression;
    // Points into a scratch buffer or the capture itself, both of which are reused; a callback
    // that needs the picture later must copy it.
    m_preview.data = current;
    m_preview.length = in->length;
    m_preview.keyFrame = 1;
    m_callback(m_user, &m_preview);
  }

  const int encWidth = m_encodeFormat.biWidth;
  const int encHeight = m_encodeFormat.biHeight;
  if (in->width != uint32_t(encWidth) || in->height != uint32_t(encHeight)) {
    // The absolute values keep a negative size from becoming a huge unsigned number; the condition
    // below then rejects it for scaling.
    const uint64_t encBytes = I420Bytes(uint64_t(std::abs(encWidth)), uint64_t(std::abs(encHeight)));
    // The scaled picture must fit the spare buffer; a larger encoder input stays unscaled.
    if (IsPlanar420(m_encodeFormat.biCompression) && encWidth > 0 && encHeight > 0 && encBytes <= m_scratchSize) {
      const Planes src = PlanesOf(current, procWidth, procHeight, m_encodeFormat.biCompression);
      const Planes dst = PlanesOf(spare, encWidth, encHeight, m_encodeFormat.biCompression);
      if (libyuv::I420Scale(src.y, src.strideY, src.u, src.strideUV, src.v, src.strideUV, procWidth, procHeight, dst.y,
                            dst.strideY, dst.u, dst.strideUV, dst.v, dst.strideUV, encWidth, encHeight,
                            libyuv::kFilterBox) == 0) {
        // The size stated in the encoder's format wins; the computed one is used when that field
        // is 0.
        in->length = m_encodeFormat.biSizeImage ? m_encodeFormat.biSizeImage : uint32_t(encBytes);
        advance();
      }
    }
  }
  out->width = uint32_t(encWidth);
  out->height = uint32_t(encHeight);
  // Borrowed memory: the next Process, a format change or Uninit may overwrite or free it.
  out->data = current;
  out->length = in->length;
  return true;
}

bool CVideoPreProcessBaseYuv::SetEncodeFormat(const BITMAPINFOHEADER* format, const Video_Encoder_Param*, bool) {
  // A null format keeps the previous one.
  if (format) m_encodeFormat = *format;
  return true;
}

void CVideoPreProcessBaseYuv::SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den,
                                       int32_t x, int32_t y) {
  // The scale is a fraction, so 1 / 4 gives 0.25; a zero denominator gives 0 instead of a division
  // by zero.
  m_textWriter.SetText(index, text, colour, x, y, den != 0 ? float(num) / float(den) : 0.0f);
}

void CVideoPreProcessBaseYuv::SetText2(const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x,
                                       int32_t y) {
  SetText3(0, text, colour, num, den, x, y);
}

// Uses item 0 like SetText2, with a fixed colour, the position (0, 0) and a scale of 0.1.
void CVideoPreProcessBaseYuv::SetText(const wchar_t* text) { m_textWriter.SetText(0, text, 0xFF8000, 0, 0, 0.1f); }

// Can be called repeatedly, and the destructor calls it too. The encoder format and the rotation
// are kept.
bool CVideoPreProcessBaseYuv::Uninit() {
  m_textWriter.Clear();
  FreeScratch();
  DestroyConverter();
  m_deinterlace = m_denoise = m_converting = m_mirror = m_flip = 0;
  m_inFormat = BITMAPINFOHEADER{};
  m_i420Format = BITMAPINFOHEADER{};
  m_preview = VideoSampleInfo{};
  return true;
}

}  // namespace WVideo
