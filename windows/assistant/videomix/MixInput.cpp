#include "windows/assistant/videomix/MixInput.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/WAVDevice/AVPlayInterfaces.h"
#include "Sonvix/WVideo/VideoDefs.h"

namespace videomix {

namespace {

bool UsableSize(int64_t width, int64_t height) {
  return width >= 2 && height >= 2 && width <= kMaxPictureSide && height <= kMaxPictureSide && !((width | height) & 1);
}

}  // namespace

MixLook LookOf(const MixerInputParam& param) {
  MixLook look;
  look.kind = param.kind;
  look.cropMode = param.cropMode;
  look.rect = MixRect{param.x, param.y, param.width, param.height};
  // Whole chroma samples: an odd border would leave half-coloured edges.
  look.borderWidth = int32_t(std::min<uint32_t>(param.borderWidth, 4096) + 1) & ~1;
  if (param.borderWidth == 0) look.borderWidth = 0;
  look.border = YuvFromRgb(param.borderColour);
  static constexpr uint32_t kBlack[3] = {0, 0, 0};
  look.background = YuvFromRgb(param.backgroundColour ? param.backgroundColour : kBlack);
  return look;
}

MixInput::~MixInput() {
  if (VIDEO_Coder_IsValid(m_decoder)) VIDEO_Decode_StopDecompress(&m_decoder);
}

void MixInput::SetPlaceholder(const PicInfo* picture) {
  placeholder = MixPicture{};
  if (picture == nullptr || picture->data == nullptr || picture->format != kMixFourccI420) return;
  if (!UsableSize(picture->width, picture->height)) return;
  const size_t bytes = size_t(picture->width) * picture->height * 3 / 2;
  if (picture->size < bytes) return;
  placeholder.planes.assign(picture->data, picture->data + bytes);
  placeholder.width = int32_t(picture->width);
  placeholder.height = int32_t(picture->height);
}

MixPicture* MixInput::TakeSpare(int32_t width, int32_t height) {
  MixPicture* picture = nullptr;
  if (!m_spare.empty()) {
    picture = m_spare.back();
    m_spare.pop_back();
  } else if (m_pendingCount >= kMaxPending) {
    // The composer is behind: the oldest waiting picture makes room.
    picture = PopPendingLocked();
  } else {
    picture = &m_store.emplace_back();
    m_spare.reserve(m_store.size());
  }
  picture->width = width;
  picture->height = height;
  picture->planes.resize(size_t(width) * height * 3 / 2);
  return picture;
}

bool MixInput::Decode(const uint8_t* data, uint32_t length, const MixerFrameInfo& info) {
  const int32_t width = int32_t(info.width), height = int32_t(info.height);
  if (!VIDEO_Coder_IsValid(m_decoder) || m_decoderCodec != info.codecId || m_decoderWidth != width ||
      m_decoderHeight != height) {
    if (VIDEO_Coder_IsValid(m_decoder)) VIDEO_Decode_StopDecompress(&m_decoder);
    const BITMAPINFOHEADER format = WVideo::I420Header(width, height);
    m_decoder = VIDEO_Decode_StartDecompress(info.codecId, &format);
    m_decoderCodec = info.codecId;
    m_decoderWidth = width;
    m_decoderHeight = height;
    if (!VIDEO_Coder_IsValid(m_decoder)) return false;
  }
  m_decoded.resize(size_t(width) * height * 3 / 2);
  VideoDecodeBuffer buffer{};
  buffer.input = data;
  buffer.inputLength = length;
  buffer.output = m_decoded.data();
  return VIDEO_Decode_DecompressEx(&buffer, 1, m_decoder) && buffer.outputSize >= m_decoded.size();
}

bool MixInput::Write(const uint8_t* data, uint32_t length, const MixerFrameInfo& info) {
  if (data == nullptr || length == 0 || !UsableSize(info.width, info.height)) return false;
  const size_t bytes = size_t(info.width) * info.height * 3 / 2;
  const uint8_t* planes = data;
  std::unique_lock<std::mutex> decodeGuard(m_decodeLock);
  if (info.codecId != 0) {
    if (!Decode(data, length, info)) return false;
    planes = m_decoded.data();
  } else {
    if (info.format != kMixFourccI420 || length < bytes) return false;
    decodeGuard.unlock();
  }
  std::lock_guard<std::mutex> guard(m_frameLock);
  MixPicture* picture = TakeSpare(int32_t(info.width), int32_t(info.height));
  std::memcpy(picture->planes.data(), planes, bytes);
  picture->timeStamp = info.timeStamp;
  m_pending[(m_pendingHead + m_pendingCount) % kMaxPending] = picture;
  ++m_pendingCount;
  return true;
}

void MixInput::AdvanceLocked() {
  IPlaySyncTime* clock = m_clock.load();
  const bool timed = clock != nullptr && clock->GetBaseTick() != 0;
  const uint32_t now = timed ? clock->GetTime() : 0;
  while (m_pendingCount > 0) {
    MixPicture* next = m_pending[m_pendingHead];
    if (timed) {
      const int32_t ahead = int32_t(next->timeStamp - now);
      if (ahead > 0 && ahead <= kMaxWaitMs) break;
    }
    PopPendingLocked();
    if (m_shown != nullptr) m_spare.push_back(m_shown);
    m_shown = next;
  }
}

MixPicture* MixInput::PopPendingLocked() {
  MixPicture* oldest = m_pending[m_pendingHead];
  m_pendingHead = (m_pendingHead + 1) % kMaxPending;
  --m_pendingCount;
  return oldest;
}

void MixInput::Draw(MixCanvas* canvas) {
  std::lock_guard<std::mutex> guard(m_frameLock);
  AdvanceLocked();
  const MixPicture* picture = m_shown != nullptr ? m_shown : (placeholder.width > 0 ? &placeholder : nullptr);
  if (picture == nullptr) {
    canvas->FillRect(look.rect, look.background);
  } else {
    canvas->DrawPicture(PackedI420(picture->planes.data(), picture->width, picture->height), look.rect,
                        look.cropMode, look.background);
  }
  canvas->DrawBorder(look.rect, look.borderWidth, look.border);
}

}  // namespace videomix
