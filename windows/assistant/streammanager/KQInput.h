#pragma once
// An input of one stream the client added to a live-push context: it books its stream
// with the context's protocol object and turns each frame into a MediaDataDesc (the
// coded-video header read, raw pictures marked key every third one). Frames arrive on a
// channel reader's thread; the rest comes from the context's worker.
#include <atomic>
#include <cstdint>
#include <memory>

#include "windows/assistant/streammanager/IKQMediaSink.h"
#include "windows/assistant/streammanager/Input.h"
#include "windows/assistant/streammanager/KQProtocol.h"

namespace streammanager {

class KQInput : public Input, public IKQMediaSink {
 public:
  // tick: the millisecond clock for frames that carry no time stamp.
  KQInput(int32_t contextHandle, uint32_t inputHandle, std::shared_ptr<KQProtocol> protocol,
          const MediaInputDesc& desc, uint32_t (*tick)() = &WBASELIB::WGetTickCount);
  ~KQInput() override;

  IPlaySyncTime* GetSyncTimer() override { return m_clock.load(); }
  uint16_t AddInputStream() override;
  void RemoveInputStream() override;
  uint8_t GetMediaType() override { return m_desc.mediaKind; }
  const MediaInputDesc& GetStreamDesc() override { return m_desc; }

  int32_t OnMediaData(uint8_t mediaKind, const uint8_t* data, uint32_t length, uint16_t sizeLow,
                      uint16_t sizeHigh) override;
  int32_t SetSyncTimer(IPlaySyncTime* clock) override;
  int32_t ResetRawFrameCount() override;

 private:
  const int32_t m_contextHandle;
  std::atomic<uint32_t> m_rawFrames{0};
  std::atomic<IPlaySyncTime*> m_clock{nullptr};
  std::shared_ptr<KQProtocol> m_protocol;
  const MediaInputDesc m_desc;
  uint32_t (*m_tick)();
};

}  // namespace streammanager
