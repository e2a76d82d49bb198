/*
 * Takes the segments of one set of spatial layers and passes them on along two paths. On the
 * first, PushSegment builds one packet and walks the bound receivers, each sending it under its
 * own sequence number. On the second, the sample buffer gathers segments into samples and calls
 * back, and DoTryPushSample cuts a sample into fixed-size frames or hands it over whole. Both
 * paths go through WalkHeldOut, whose cached lists rely on the binding-change counter that binding
 * and unbinding raise. A writer must be set before the packet path sends.
 */
#include "Sonvix/avqostransfer/V1QosServerSubSender.h"

#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/avqostransfer/V1ReceiverItem.h"
#include "base/ByteOrder.h"

namespace avqos_transfer {

namespace {
constexpr int kSubSenderLogLevel = 2;
constexpr uint32_t kSubV0FrameRoomBytes = 3048;
constexpr uint32_t kSubV1PacketBytes = 1500;
}  // namespace

V1QosServerSubSender::V1QosServerSubSender(const V1LayerSet& layers) : m_layers(layers) {
  m_sampleBuffer.SetListener(this);
  AVQOS_LOG(kSubSenderLogLevel, "V1QosServerSubSender construct %s", m_layers.GetText().c_str());
}

V1QosServerSubSender::~V1QosServerSubSender() {
  AVQOS_LOG(kSubSenderLogLevel, "V1QosServerSubSender Deconstruct %s", m_layers.GetText().c_str());
  // The sample buffer is a member and outlives this body, so its pointer back to this object is
  // cleared first.
  m_sampleBuffer.SetListener(nullptr);
}

void V1QosServerSubSender::SetWriter(CAVQosMsgParser* writer, uint32_t mediaType, IAVQosMsgCallback* msgCallback) {
  m_writer = writer;
  m_mediaType = mediaType;
  m_msgCallback = msgCallback;
  m_packetCounter = 0;
}

void V1QosServerSubSender::ReBindReceiver(V1ReceiverItem* item) {
  AVQOS_LOG(kSubSenderLogLevel, "ReBindReceiver receiver:[%d,%d], recvLayer:%s, subSender:%s", item->m_toChannelId,
            item->m_toSessionId, item->CurrentLayers().GetText().c_str(), m_layers.GetText().c_str());
  // Raising the counter makes the cached lists stale; a walk already running then checks each
  // receiver against its set again.
  ++m_bindingChanges;
  if (item->m_itemType == V1ReceiverItem::kV0) {
    m_v0Receivers.insert(item);
  } else {
    m_boundReceivers.insert(item);
  }
}

void V1QosServerSubSender::UnBindReceiver(V1ReceiverItem* item) {
  AVQOS_LOG(kSubSenderLogLevel, "UnBindReceiver receiver:[%d,%d], recvLayer:%s, subSender:%s", item->m_toChannelId,
            item->m_toSessionId, item->CurrentLayers().GetText().c_str(), m_layers.GetText().c_str());
  ++m_bindingChanges;
  // The item may be in more than one set, for instance bound and waiting, so it is erased from all
  // three; erasing an absent one does nothing.
  m_v0Receivers.erase(item);
  m_boundReceivers.erase(item);
  m_waitingReceivers.erase(item);
}

void V1QosServerSubSender::AddWaitKeyReceiver(V1ReceiverItem* item) {
  AVQOS_LOG(kSubSenderLogLevel, "AddWaitKeyReceiver subSender:%s, receiver:[%d,%d], receiverLayer:%s",
            m_layers.GetText().c_str(), item->m_toChannelId, item->m_toSessionId,
            item->CurrentLayers().GetText().c_str());
  // Waiting alone binds nothing, so the binding counter stays as it is. It does keep IsUnUsed
  // false, which tells the owner this sub-sender is still needed.
  m_waitingReceivers.insert(item);
}

void V1QosServerSubSender::RemoevWaitKeyReceiver(V1ReceiverItem* item) {
  AVQOS_LOG(kSubSenderLogLevel, "RemoevWaitKeyReceiver %s, [%d,%d]", m_layers.GetText().c_str(), item->m_toChannelId,
            item->m_toSessionId);
  m_waitingReceivers.erase(item);
}

template <typename F>
void V1QosServerSubSender::WalkHeldOut(const std::set<V1ReceiverItem*>& receivers, std::vector<V1ReceiverItem*>& list,
                                       uint64_t& version, F&& f) {
  // Versions start at the all-ones value, so the first walk always builds its list.
  if (version != m_bindingChanges) {
    list.assign(receivers.begin(), receivers.end());
    version = m_bindingChanges;
  }
  // Held out while it is walked: a nested walk (a packet handed in from inside a send)
  // builds its own.
  std::vector<V1ReceiverItem*> walked;
  walked.swap(list);
  version = ~uint64_t{0};
  const uint64_t changes = m_bindingChanges;
  for (V1ReceiverItem* item : walked) {
    // The set is searched only once a binding has changed during this walk. The pointer is
    // compared and not followed, so a removed item is passed over even if it is already gone.
    // Receivers added meanwhile wait for the next walk.
    if (m_bindingChanges != changes && receivers.count(item) == 0) continue;
    f(item);
  }
  walked.swap(list);
  // The list is marked current only if no binding changed during the walk; otherwise the next walk
  // rebuilds it.
  version = m_bindingChanges == changes ? changes : ~uint64_t{0};
}

void V1QosServerSubSender::PushSegment(uint32_t now, const std::shared_ptr<V1MediaSegment>& segment, bool recovery) {
  bool inSet = false;
  for (const V1Layer& layer : m_layers.Layers()) inSet = inSet || layer.sid == segment->sid;
  if (!inSet) return;
  // Waiting receivers are told before the segment is forwarded, so one that binds itself here gets
  // this key segment too.
  if (segment->keyFlag != 0 && !m_waitingReceivers.empty()) {
    // Binding changes the sets; work on a copy.
    const std::set<V1ReceiverItem*> waiting = m_waitingReceivers;
    for (V1ReceiverItem* item : waiting) item->OnWaitGetKeyFrame(this);
    m_waitingReceivers.clear();
  }
  if (!m_boundReceivers.empty() && m_writer != nullptr) {
    // The counter advances even when the packet turns out too long and is not sent. It wraps from
    // 65535 to 0.
    const uint16_t counter = m_packetCounter++;
    uint8_t packet[kSubV1PacketBytes];
    IAVQosMsgCallback* sink = m_writer->m_pMsgCallback;
    const uint32_t headroom = sink != nullptr ? sink->GetPacketHeadroom() : 0;
    // With a headroom of 20, a segment of 1476 bytes still fits and one of 1477 is left out. Such
    // a segment can still go to the sample buffer below.
    if (headroom + 4 + segment->Length() <= sizeof(packet)) {
      const uint32_t length = m_writer->FillDataUnitV1MediaSeg(segment->Data(), segment->Length(), 0,
                                                               segment->keyFlag, segment->sid, segment->tid, counter,
                                                               packet);
      if (length > 0) {
        // A receiver's estimator may move it to another sub-sender inside SendSegment. The
        // packet is built once for all, each receiver's sequence number written into it as
        // it goes.
        WalkHeldOut(m_boundReceivers, m_forwardList, m_forwardVersion,
                    [&](V1ReceiverItem* item) { item->SendSegment(now, counter, segment, packet, length); });
      }
    }
  }
  if (!m_v0Receivers.empty()) m_sampleBuffer.RecvNewSeg(segment, recovery);
}

bool V1QosServerSubSender::OnSampleSegment(const std::shared_ptr<V1MediaSample>& sample, const V1MediaSegment&) {
  return sample->IsComplete() && DoTryPushSample(sample);
}

bool V1QosServerSubSender::OnSampleReady(const std::shared_ptr<V1MediaSample>& sample) {
  return DoTryPushSample(sample);
}

bool V1QosServerSubSender::BuildV0Frame(const V1MediaSample& sample, const V1MediaSegment& segment, uint8_t* frame) {
  const uint8_t* payload = segment.Data() + segment.HeaderLength();
  const uint32_t payloadLength = segment.DataLength();
  // The cast keeps the low eight bits, so a sequence wrap does no harm: first segment 65534 and
  // this one 1 give piece 3.
  const uint8_t piece = static_cast<uint8_t>(segment.SegSeq() - sample.firstSegSeq);
  const uint32_t header = segment.IsFirst() ? kFirstBlockHeader : kNextBlockHeader;
  const uint32_t room = kV0FrameBytes - header;
  // Segments from the network may be longer than a frame's room and its 10-bit length.
  if (payloadLength > room) return false;
  std::memset(frame, 0, kV0FrameBytes);
  frame[0] = segment.IsFirst() ? (sample.keyFlag != 0 ? 1 : 2) : 3;
  frame[1] = piece;
  // The length counts the header: 500 payload bytes in a first piece are written as 508. The room
  // check above keeps it at 1000 or less, within the 10 bits.
  WBASELIB::PutLe16(frame + 2, (payloadLength + header) & 0x3FF);
  if (segment.IsFirst()) WBASELIB::PutLe32(frame + 4, sample.frameLength);
  std::memcpy(frame + header, payload, payloadLength);
  // A payload that fills the room has no marker. In a first piece with 500 bytes the marker stands
  // at offset 508, and the rest stays zero.
  if (payloadLength < room) frame[header + payloadLength] = kPaddingBlock;
  return true;
}

bool V1QosServerSubSender::DoTryPushSample(const std::shared_ptr<V1MediaSample>& sample) {
  const uint16_t number = sample->frameNumber;
  if (m_sampleBuffer.HasNewerDelivered(number)) return false;
  if (sample->keyFlag == 0) {
    if (!m_sampleBuffer.IsFrameDelivered(sample->refFrameNumber)) return false;
    // A gap two frames back holds a frame up only while it is the newest of the same spatial
    // layer. Frame 10 is refused while 8 is undelivered, but may pass once 11 has arrived. For
    // frame 1 the number looked up wraps to 65535.
    if (!m_sampleBuffer.IsFrameDelivered(static_cast<uint16_t>(number - 2)) && m_sampleBuffer.IsNewestFrame(number) &&
        sample->sid == m_curSid) {
      return false;
    }
  }
  // Starts at 255, so the first sample normally counts as a layer change and skips the gap test
  // above.
  if (sample->sid != m_curSid) {
    AVQOS_LOG(kSubSenderLogLevel, "DoTryPushSample change slayerid %d to %d, iskeyframe:%d", m_curSid, sample->sid,
              sample->keyFlag);
    m_curSid = sample->sid;
  }
  // Every piece must fit before any goes out: a part of a frame is of no use to the receiver.
  uint32_t oversized = 0;
  sample->ForEachSegment([&](const V1MediaSegment& segment) {
    const uint32_t header = segment.IsFirst() ? kFirstBlockHeader : kNextBlockHeader;
    // Zero means that everything fits; a payload that is too long is never zero, so its length
    // serves as the flag.
    if (oversized == 0 && segment.DataLength() > kV0FrameBytes - header) oversized = segment.DataLength();
  });
  if (oversized != 0) {
    AVQOS_LOG(kSubSenderLogLevel, "DoTryPushSample %s drops frame %d: segment payload %u does not fit",
              m_layers.GetText().c_str(), number, oversized);
  }
  sample->ForEachSegment([&](const V1MediaSegment& segment) {
    m_frame.resize(kSubV0FrameRoomBytes);
    if (oversized != 0 || !BuildV0Frame(*sample, segment, m_frame.data())) return;
    WalkHeldOut(m_v0Receivers, m_v0List, m_v0Version, [&](V1ReceiverItem* item) {
      if (item->Receiving() && item->m_wholeSample == 0) item->SendV0Frame(m_frame.data(), kV0FrameBytes);
    });
  });
  IAVQosMsgCallback* callback = m_msgCallback;
  if (callback == nullptr && m_writer != nullptr) callback = m_writer->m_pMsgCallback;
  if (callback != nullptr) {
    WalkHeldOut(m_v0Receivers, m_v0List, m_v0Version, [&](V1ReceiverItem* item) {
      // Receivers marked for whole samples were passed over in the frame walk. An oversized
      // segment does not stop them, as they are not bound by the frame's room.
      if (!item->Receiving() || item->m_wholeSample == 0) return;
      m_whole.resize(sample->frameLength);
      if (!sample->CopyOut(m_whole.data(), sample->frameLength)) return;
      callback->OnRelaySample(static_cast<int32_t>(m_mediaType), m_whole.data(), sample->frameLength,
                              sample->keyFlag != 0, item->m_toChannelId, item->m_toSessionId);
    });
  }
  // True also when the frame was dropped for its size or no receiver took it.
  return true;
}

}  // namespace avqos_transfer
