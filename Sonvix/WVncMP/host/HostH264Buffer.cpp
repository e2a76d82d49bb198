/*
 * Passes coded H.264 chunks from a writer to a reader through two queues, of which m_current is in
 * use. WriteFrame sorts each chunk by its first NAL unit, joins key frames with the cached
 * parameter sets and, when the queue is full, either drops the chunk or switches queues. ReadFrame
 * copies out one waiting frame and returns its buffer. m_lock guards the choice of queue, while
 * frame bytes are copied outside it.
 */
#include "Sonvix/WVncMP/host/HostH264Buffer.h"

#include <cstring>

#include "rfb/LogWriter.h"

namespace vnchost {

namespace {

rfb::LogWriter vlogH264("HostH264Buffer");

enum class ChunkKind { kKey, kParamSet, kOther };

// Offset of the NAL header after an Annex B start code, 0 when there is none.
uint32_t NalHeaderOffset(const uint8_t* data, uint32_t length) {
  // Five bytes are the least that hold a four-byte start code and the NAL header read by the
  // caller.
  if (length < 5 || data[0] != 0 || data[1] != 0) return 0;
  if (data[2] == 1) return 3;
  if (data[2] == 0 && data[3] == 1) return 4;
  return 0;
}

}  // namespace

HostH264Buffer::HostH264Buffer() {
  for (auto& queue : m_queues) queue = std::make_unique<Queue>(kFramesPerQueue, 0);
}

HostH264Buffer::~HostH264Buffer() {
  for (auto& queue : m_queues) {
    queue->SetStop(true);
    queue->FlushDataBuffers(0, false);
  }
}

bool HostH264Buffer::WriteFrame(const uint8_t* data, uint32_t length) {
  const uint32_t header = data ? NalHeaderOffset(data, length) : 0;
  if (header == 0) {
    vlogH264.error("WriteFrame: refused a chunk of %u bytes without an Annex B start code and NAL header", length);
    return false;
  }
  // The low five bits are the NAL type: a header of 0x65 gives 5, an IDR picture; 7 is a sequence
  // and 8 a picture parameter set.
  const int nalType = data[header] & 0x1F;
  ChunkKind kind = ChunkKind::kOther;
  if (nalType == 5) {
    kind = ChunkKind::kKey;
  } else if (nalType == 7) {
    // The whole chunk is cached, with whatever follows the sequence set in it. If the copy fails
    // the cache is emptied, so no stale set is joined to a key frame.
    if (!m_paramSets.SetData(data, length)) m_paramSets.SetDataLen(0);
    kind = ChunkKind::kParamSet;
  } else if (nalType == 8) {
    kind = ChunkKind::kParamSet;
  }

  const uint8_t* frame = data;
  uint32_t frameLength = length;
  if (kind == ChunkKind::kKey) {
    // With nothing cached the key frame is stored alone.
    const uint32_t cached = m_paramSets.GetDataLen();
    uint8_t* joined = m_keyFrame.GetBuffer(cached + length);
    if (!joined) return false;
    if (cached) memcpy(joined, m_paramSets.GetBuffer(), cached);
    memcpy(joined + cached, data, length);
    frame = joined;
    frameLength = cached + length;
  }

  Queue* queue = nullptr;
  H264FrameBuffer* buffer = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    // Once one such frame was dropped, later ones may refer to a picture the reader never got, so
    // they are refused too.
    if (kind == ChunkKind::kOther && m_bDropUntilKey) {
      vlogH264.info("OTHER_TYPE and not first one discard it");
      return false;
    }
    buffer = m_queues[m_current]->GetFreeBuffer(0);
    if (!buffer) {
      if (kind == ChunkKind::kOther) {
        m_bDropUntilKey = 1;
        return false;
      }
      // Key frames and parameter sets are not given up for a full queue; they go to the other one.
      SwitchQueue();
      buffer = m_queues[m_current]->GetFreeBuffer(0);
      if (!buffer) return false;
    }
    m_bDropUntilKey = 0;
    queue = m_queues[m_current].get();
  }

  // The buffer is out of both lists while it is filled, so the reader cannot see a half-written
  // frame.
  if (!buffer->SetData(frame, frameLength)) {
    queue->PutFreeBuffer(buffer);
    return false;
  }
  buffer->SetKey(kind == ChunkKind::kKey);
  WBASELIB::WAutoLock guard(&m_lock);
  queue->PutDataBuffer(buffer);
  return true;
}

// Call with m_lock held. Up to kFramesKeptOnSwitch waiting frames are carried over before the new
// chunk is queued, and the rest are discarded.
void HostH264Buffer::SwitchQueue() {
  Queue& from = *m_queues[m_current];
  m_current = (m_current + 1) % 2;
  Queue& to = *m_queues[m_current];
  for (uint32_t i = 0; i < kFramesKeptOnSwitch; ++i) {
    H264FrameBuffer* old = from.GetDataBuffer(0);
    if (!old) break;
    H264FrameBuffer* fresh = to.GetFreeBuffer(0);
    // A frame is lost if the other queue has no free buffer or the copy fails.
    if (fresh && fresh->SetData(old->GetBuffer(), old->GetDataLen())) {
      fresh->SetKey(old->IsKey());
      to.PutDataBuffer(fresh);
    } else if (fresh) {
      to.PutFreeBuffer(fresh);
    }
    from.PutFreeBuffer(old);
  }
  from.FlushDataBuffers(0, false);
}

uint32_t HostH264Buffer::ReadFrame(WBASELIB::WFlexBuffer& out, bool& key) {
  Queue* queue = nullptr;
  H264FrameBuffer* buffer = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    queue = m_queues[m_current].get();
    buffer = queue->GetDataBuffer(0);
  }
  // Here key is left untouched.
  if (!buffer) return 0;
  const uint32_t length = buffer->GetDataLen();
  const bool copied = out.SetData(buffer->GetBuffer(), length);
  key = buffer->IsKey();
  {
    // Back to the queue it came from, even if the writer has switched meanwhile.
    WBASELIB::WAutoLock guard(&m_lock);
    queue->PutFreeBuffer(buffer);
  }
  // The frame is already given back, so a failed copy loses it and returns 0 as an empty queue
  // does.
  if (!copied) {
    vlogH264.error("ReadFrame: no room for a frame of %u bytes", length);
    return 0;
  }
  return length;
}

}  // namespace vnchost
