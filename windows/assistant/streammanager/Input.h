#pragma once
// The base of a context's inputs: delivers frames to the output that booked it, and while
// unbooked keeps the coded video since the last key frame (pooled buffers that keep
// their allocations), so the output can start on a decodable picture. The cache is
// flushed, oldest first, ahead of the next frame once a sink is set.
//
// Frames arrive on a channel reader's thread, the sink is set on the link thread; the
// input's re-entrant lock serialises them and guards the sink and the cache.
#include <cstdint>
#include <list>
#include <memory>

#include "base/WElementAllocator.h"
#include "base/WFlexBuffer.h"
#include "base/WLock.h"
#include "windows/assistant/streammanager/IInputMediaSink.h"
#include "windows/assistant/streammanager/MediaDataDesc.h"
#include "windows/assistant/streammanager/MediaInputDesc.h"

class IPlaySyncTime;

namespace streammanager {

class Input {
 public:
  explicit Input(uint32_t inputHandle) : m_inputHandle(inputHandle) {}
  virtual IPlaySyncTime* GetSyncTimer() = 0;
  virtual uint16_t AddInputStream() = 0;
  virtual void RemoveInputStream() = 0;
  virtual uint8_t GetMediaType() = 0;
  virtual const MediaInputDesc& GetStreamDesc() = 0;
  virtual ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Books the input for that sink, or unbooks it (null). 0.
  int32_t SetSink(IInputMediaSink* sink);
  uint32_t GetInputHandle() const { return m_inputHandle; }
  size_t CachedFrames();

 protected:
  void DeliverMediaData(const MediaDataDesc& desc, const uint8_t* data, uint32_t length);

 private:
  void EmptyCache();  // with m_lock held

  WBASELIB::WLock m_lock;
  const uint32_t m_inputHandle;
  std::list<std::shared_ptr<CachedVideoData>> m_cache;  // guarded by m_lock, oldest first
  WBASELIB::WElementAllocator<WBASELIB::WFlexBuffer> m_pool{100};
  IInputMediaSink* m_sink = nullptr;  // guarded by m_lock
};

}  // namespace streammanager
