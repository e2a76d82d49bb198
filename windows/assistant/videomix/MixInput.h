#pragma once
// One input of the mixer: its place and look, the picture shown until it has one of its
// own, its decoder (coded inputs) and its pictures waiting for their time.
//
// The look and the placeholder are guarded by the mixer's lock. The decoder is used under
// the decode lock (one writer at a time); the pictures under the frame lock, which the
// composing thread takes while it draws the input. Pictures are pooled: once warm, a
// frame of an unchanged size allocates nothing.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "windows/assistant/videomix/IVideoMixPro.h"
#include "windows/assistant/videomix/MixCanvas.h"

class IPlaySyncTime;

namespace videomix {

struct MixPicture {
  std::vector<uint8_t> planes;  // packed I420
  int32_t width = 0;
  int32_t height = 0;
  uint32_t timeStamp = 0;
};

struct MixLook {
  uint32_t kind = 0;
  uint32_t cropMode = kCropStretch;
  MixRect rect;
  int32_t borderWidth = 0;
  YuvColour border;
  YuvColour background;
};

// The look a parameter record gives.
MixLook LookOf(const MixerInputParam& param);

class MixInput {
 public:
  static constexpr size_t kMaxPending = 8;
  // A time stamp this far ahead of the clock is not waited for.
  static constexpr int32_t kMaxWaitMs = 10000;

  MixInput() = default;
  ~MixInput();
  MixInput(const MixInput&) = delete;
  MixInput& operator=(const MixInput&) = delete;

  // Guarded by the mixer's lock.
  MixLook look;
  MixPicture placeholder;
  void SetPlaceholder(const PicInfo* picture);

  void SetClock(IPlaySyncTime* clock) { m_clock.store(clock); }
  // Decodes or copies one frame into the pending pictures. False when it gives none.
  bool Write(const uint8_t* data, uint32_t length, const MixerFrameInfo& info);
  // Draws the input on the canvas: its latest due picture, else the placeholder, else
  // its background. `placeholder` is read under the caller's lock.
  void Draw(MixCanvas* canvas);

 private:
  MixPicture* TakeSpare(int32_t width, int32_t height);  // with m_frameLock held
  bool Decode(const uint8_t* data, uint32_t length, const MixerFrameInfo& info);  // into m_decoded
  void AdvanceLocked();                                   // with m_frameLock held
  MixPicture* PopPendingLocked();

  std::atomic<IPlaySyncTime*> m_clock{nullptr};

  std::mutex m_decodeLock;
  VideoCoderHandle m_decoder{};  // guarded by m_decodeLock
  uint32_t m_decoderCodec = 0;
  int32_t m_decoderWidth = 0;
  int32_t m_decoderHeight = 0;
  std::vector<uint8_t> m_decoded;  // guarded by m_decodeLock

  std::mutex m_frameLock;
  // Guarded by m_frameLock: a ring of waiting pictures, oldest at m_pendingHead.
  std::array<MixPicture*, kMaxPending> m_pending{};
  size_t m_pendingHead = 0;
  size_t m_pendingCount = 0;
  MixPicture* m_shown = nullptr;      // guarded by m_frameLock
  std::vector<MixPicture*> m_spare;   // guarded by m_frameLock; room for every picture
  std::deque<MixPicture> m_store;     // owns every picture; guarded by m_frameLock
};

}  // namespace videomix
