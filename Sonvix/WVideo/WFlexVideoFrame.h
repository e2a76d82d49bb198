#pragma once
// A pooled picture buffer that carries its frame record across threads: the record's
// data field always points at the buffer's own array. One holder at a time, as the pool
// hands it out.
#include <cstdint>
#include <cstring>

#include "Sonvix/WVideo/VideoDefs.h"
#include "base/WFlexBuffer.h"
#include "base/WPoolTemplate.h"

namespace WVideo {

class WFlexVideoFrame : public WBASELIB::WFlexBuffer {
 public:
  explicit WFlexVideoFrame(uint32_t size) : WBASELIB::WFlexBuffer(size) { m_sample.data = m_pData.get(); }

  // Every growth goes through Resize, so the record follows the new array.
  bool Reserve(uint32_t size) override { return Resize(size); }
  // Nothing when the capacity is at least size; otherwise a new array of exactly size
  // bytes (contents dropped). False when memory runs out.
  virtual bool Resize(uint32_t size) {
    const bool grown = WBASELIB::WFlexBuffer::Reserve(size);
    m_sample.data = m_pData.get();
    return grown;
  }
  virtual VideoSampleInfo* GetSampleInfo() { return &m_sample; }
  virtual void SetSampleInfo(const VideoSampleInfo& sample) { std::memcpy(&m_sample, &sample, sizeof m_sample); }

 private:
  VideoSampleInfo m_sample{};
};

using VideoFramePool = WBASELIB::WPoolTemplate<WFlexVideoFrame>;
// The processor's and the encoder thread's pools hold this many pictures.
constexpr uint32_t kVideoFramePoolCount = 3;

}  // namespace WVideo
