#include "third/VCodecWrapper/openh264/VideoDecoderOpenH264.h"

#include <cstring>

#include "Sonvix/WVideo/ImageConvert.h"
#include "third/VCodecWrapper/openh264/VideoEncoderOpenH264.h"

namespace {

constexpr const char* kDecoderSource = "third/VCodecWrapper/openh264/VideoDecoderOpenH264";

// Copies `rows` rows of `width` bytes from a strided plane to a packed one.
uint8_t* CopyPlane(uint8_t* to, const uint8_t* from, int stride, int width, int rows) {
  for (int r = 0; r < rows; ++r) {
    std::memcpy(to, from + int64_t(r) * stride, size_t(width));
    to += width;
  }
  return to;
}

}  // namespace

CVideoDecoderOpenH264::~CVideoDecoderOpenH264() { Close(); }

bool CVideoDecoderOpenH264::Open(const BITMAPINFOHEADER* format) {
  m_format = *format;
  const uint32_t fourcc = format->biCompression;
  if ((fourcc != WVideo::FOURCC_I420 && fourcc != WVideo::FOURCC_YV12) || format->biWidth <= 0 ||
      format->biHeight <= 0) {
    VCodecWrapper_Log(kDecoderSource, "Invalid input format.\n");
    return false;
  }
  if (WelsCreateDecoder(&m_decoder) != 0 || !m_decoder) {
    m_decoder = nullptr;
    VCodecWrapper_Log(kDecoderSource, "Unable to create decoder");
    return false;
  }
  WelsTraceCallback trace = OpenH264TraceHook;
  int traceLevel = WELS_LOG_ERROR;
  m_decoder->SetOption(DECODER_OPTION_TRACE_CALLBACK, reinterpret_cast<void*>(&trace));
  m_decoder->SetOption(DECODER_OPTION_TRACE_LEVEL, &traceLevel);
  SDecodingParam param{};
  param.uiTargetDqLayer = 255;
  param.eEcActiveIdc = ERROR_CON_SLICE_COPY;
  param.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_SVC;
  if (m_decoder->Initialize(&param) != 0) {
    VCodecWrapper_Log(kDecoderSource, "Initialize failed");
    return false;
  }
  if (fourcc == WVideo::FOURCC_I420) return true;

  const uint32_t imageBytes = uint32_t(int64_t(format->biWidth) * format->biHeight * 3 / 2);
  BITMAPINFOHEADER i420 = *format;
  i420.biCompression = WVideo::FOURCC_I420;
  i420.biBitCount = 12;
  i420.biSizeImage = imageBytes;
  m_converter = TImage_Convert_Create();
  if (!m_converter || !TImage_Convert_SetFormat(m_converter, &i420, format, false)) {
    VCodecWrapper_Log(kDecoderSource, "Create decoder converter failed.\n");
    return false;
  }
  m_scratch.assign(imageBytes, 0);
  return true;
}

bool CVideoDecoderOpenH264::Decode(VideoDecodeBuffer* buffer) {
  if (!m_decoder) return false;
  uint8_t* planes[3] = {};
  SBufferInfo info{};
  // An empty buffer drains a picture held back for reordering (main and high profile
  // streams), one per call.
  DECODING_STATE state = buffer->inputLength == 0
                             ? m_decoder->FlushFrame(planes, &info)
                             : m_decoder->DecodeFrame2(buffer->input, int(buffer->inputLength), planes, &info);
  // The buffer is one whole frame: without a second call with no input OpenH264 holds its
  // picture until the next frame starts, a frame late, and the last one never comes.
  if (buffer->inputLength != 0 && state == dsErrorFree && info.iBufferStatus != 1) {
    info = SBufferInfo{};
    state = m_decoder->DecodeFrame2(nullptr, 0, planes, &info);
  }
  if (state != dsErrorFree || info.iBufferStatus != 1) {
    buffer->outputSize = 0;
    return false;
  }
  const int width = info.UsrData.sSystemBuffer.iWidth;
  const int height = info.UsrData.sSystemBuffer.iHeight;
  const int lumaStride = info.UsrData.sSystemBuffer.iStride[0];
  const int chromaStride = info.UsrData.sSystemBuffer.iStride[1];
  // The parameter sets come from the sender: a picture larger than the format the caller
  // sized its buffer for must not be copied.
  if (width <= 0 || height <= 0 || width > m_format.biWidth || height > m_format.biHeight) {
    VCodecWrapper_Log(kDecoderSource, "decoded %dx%d exceeds the output format %dx%d", width, height,
                      m_format.biWidth, m_format.biHeight);
    buffer->outputSize = 0;
    return false;
  }
  buffer->width8 = uint16_t(width / 8);
  buffer->height8 = uint16_t(height / 8);

  uint8_t* target = m_converter ? m_scratch.data() : buffer->output;
  uint8_t* end = CopyPlane(target, planes[0], lumaStride, width, height);
  end = CopyPlane(end, planes[1], chromaStride, width / 2, height / 2);
  end = CopyPlane(end, planes[2], chromaStride, width / 2, height / 2);
  if (m_converter) {
    const int pitch = m_format.biWidth * (m_format.biBitCount / 8);
    TImage_Convert_Process(m_converter, m_scratch.data(), uint32_t(m_scratch.size()), m_format.biWidth,
                           buffer->output, pitch);
    buffer->outputSize = m_format.biSizeImage;
  } else {
    buffer->outputSize = uint32_t(end - target);
  }
  ++m_decoded;
  return true;
}

void CVideoDecoderOpenH264::Close() {
  if (m_decoder) {
    m_decoder->Uninitialize();
    WelsDestroyDecoder(m_decoder);
  }
  m_decoder = nullptr;
  TImage_Convert_Destroy(&m_converter);
  m_scratch.clear();
}
