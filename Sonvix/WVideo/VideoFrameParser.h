#pragma once
// videotools::VideoFrameParser, the IVideoFrameParser component. Every operation holds the
// object's lock, so one thread may feed data while another takes frames.
//
// The buffer always starts with the header of the frame being assembled. A frame runs from
// there to the first start code after its first slice NAL unit. The buffer is bounded:
// a frame that would pass kMaxBufferBytes is dropped and assembly starts again at the next
// start code, since the bytes come from another participant.
#include <cstdint>
#include <vector>

#include "Sonvix/WVideo/IVideoFrameParser.h"
#include "base/WLock.h"

namespace videotools {

class VideoFrameParser final : public IVideoFrameParser, public FRAMEWORKSDK::CFrameUnknown {
 public:
  static constexpr uint32_t kReservedBytes = 512 * 1024;
  static constexpr uint32_t kMaxBufferBytes = 8 * 1024 * 1024;
  static constexpr uint32_t kHeaderBytes = 8;

  VideoFrameParser(IUnknown* outer, IComponentFactory* factory);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT SetCodecType(uint32_t fourcc) override;
  bool InputData(const uint8_t* data, uint32_t length) override;
  bool GetFrame(uint8_t** data, uint32_t* length) override;
  bool RemoveFrame(uint32_t length) override;

  // Bytes held now, header included.
  uint32_t GetBufferedLength();

 private:
  uint32_t CodecId() const;
  uint64_t InitialHeader() const;
  void ReserveHeader();
  void Empty();
  bool FindFirstSlice();

  WBASELIB::WLock m_parseLock;
  // Guarded by m_parseLock:
  uint32_t m_fourcc = 0;
  std::vector<uint8_t> m_buffer;  // its size is the fill length
  uint32_t m_frameEnd = 0;
  uint32_t m_scanFrom = 0;  // where the search for the frame's end goes on
  uint32_t m_sliceSearchFrom = kHeaderBytes;  // where the search for the first slice goes on
  bool m_sliceFound = false;
  bool m_complete = false;
  bool m_key = false;
  bool m_skipToStartCode = false;  // after a dropped frame
  int m_width = 0;
  int m_height = 0;
};

}  // namespace videotools
