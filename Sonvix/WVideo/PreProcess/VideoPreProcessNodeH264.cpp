/*
 * Passes coded camera pictures through by pointer, without copying, and tells key frames apart.
 * SetPreProcessNodeParam stores the stream format, and Process picks the H264 or H265 key test by
 * it. GetCodedSize goes by the sample's own type instead, so it works before any format is set.
 */
#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeH264.h"

#include <algorithm>

#include "Sonvix/WVideo/VideoBitstream.h"

namespace WVideo {

namespace {
constexpr uint32_t kMaxKeyScan = 200;
}  // namespace

int CodedKeyScanLength(uint32_t length) {
  // Pictures below 3 bytes scan nothing rather than a negative length.
  if (length < 3) return 0;
  // A length of 202 gives 199 and 203 gives 200, where the scan stays for longer pictures.
  return length <= kMaxKeyScan + 2 ? int(length - 3) : int(kMaxKeyScan);
}

bool CVideoPreProcessBaseH264::GetCodedSize(VideoSampleInfo* sample) {
  if (!sample || !sample->data) return false;
  int width = 0;
  int height = 0;
  const int length = int(std::min<uint32_t>(sample->length, 0x7FFFFFFF));
  bool ok = false;
  if (sample->dataType == FOURCC_H264) {
    ok = H264_ParseSpsSize(sample->data, length, &width, &height);
  } else if (sample->dataType == FOURCC_H265) {
    ok = HEVC_ParseSpsSize(sample->data, length, &width, &height);
  } else {
    return false;
  }
  if (ok) {
    // Written only after a successful parse, so a failure leaves the record's size as it was.
    sample->width = uint32_t(width);
    sample->height = uint32_t(height);
  }
  return ok;
}

bool CVideoPreProcessBaseH264::Process(VideoSampleInfo* in, VideoSampleInfo* out) {
  if (!in || !out) return false;
  const int scan = in->data ? CodedKeyScanLength(in->length) : 0;
  // For a stream of another format the caller's flag is left alone and also returned.
  bool key = out->keyFrame != 0;
  if (m_streamFormat.biCompression == FOURCC_H264) {
    key = scan > 0 && H264_IsKeyFrame(in->data, scan);
    out->keyFrame = key ? 1 : 0;
  } else if (m_streamFormat.biCompression == FOURCC_H265) {
    key = scan > 0 && HEVC_IsKeyFrame(in->data, scan);
    out->keyFrame = key ? 1 : 0;
  }
  out->data = in->data;
  out->length = in->length;
  return key;
}

bool CVideoPreProcessBaseH264::SetPreProcessNodeParam(NodeParam* param) {
  if (param) m_streamFormat = param->format;
  return true;
}

}  // namespace WVideo
