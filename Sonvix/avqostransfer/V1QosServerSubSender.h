#pragma once
// Forwards the segments of one choice of spatial layers of a relayed layered stream to
// the receivers that share it. Bound second-generation receivers get one prepared V1
// packet each segment and stamp their own sequence; first-generation receivers get the
// samples rebuilt and cut into 1000-byte V0 frames, which each puts through its own V0
// FEC; local receivers get whole samples through the message callback. Receivers
// waiting for a key frame switch to it at the next one.
// No lock: the V1 server calls it inside its owner's lock; receivers run inside the calls.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/V1LayerInfo.h"
#include "Sonvix/avqostransfer/v1samplebuffer.h"

namespace avqos_transfer {

class V1ReceiverItem;

class V1QosServerSubSender : public IV1SampleBufferListener {
 public:
  static constexpr uint32_t kV0FrameBytes = 1000;
  static constexpr uint32_t kFirstBlockHeader = 8;
  static constexpr uint32_t kNextBlockHeader = 4;
  static constexpr uint8_t kPaddingBlock = 4;

  explicit V1QosServerSubSender(const V1LayerSet& layers);
  virtual ~V1QosServerSubSender();
  V1QosServerSubSender(const V1QosServerSubSender&) = delete;
  V1QosServerSubSender& operator=(const V1QosServerSubSender&) = delete;

  void SetWriter(CAVQosMsgParser* writer, uint32_t mediaType, IAVQosMsgCallback* msgCallback);
  bool IsSameSids(const V1LayerSet& layers) const { return m_layers.IsSameSids(layers); }
  bool IsUnUsed() const { return m_v0Receivers.empty() && m_boundReceivers.empty() && m_waitingReceivers.empty(); }
  void ReBindReceiver(V1ReceiverItem* item);
  void UnBindReceiver(V1ReceiverItem* item);
  void AddWaitKeyReceiver(V1ReceiverItem* item);
  void RemoevWaitKeyReceiver(V1ReceiverItem* item);
  void PushSegment(uint32_t now, const std::shared_ptr<V1MediaSegment>& segment, bool recovery);

  bool OnSampleSegment(const std::shared_ptr<V1MediaSample>& sample, const V1MediaSegment& segment) override;
  bool OnSampleReady(const std::shared_ptr<V1MediaSample>& sample) override;

  // Builds the V0 frame of one segment of a sample into frame (1000 bytes); false when
  // the payload does not fit the frame's room.
  static bool BuildV0Frame(const V1MediaSample& sample, const V1MediaSegment& segment, uint8_t* frame);

  const V1LayerSet& Layers() const { return m_layers; }
  const std::string& GetText() const { return m_layers.GetText(); }
  size_t WaitingCount() const { return m_waitingReceivers.size(); }
  size_t BoundCount() const { return m_boundReceivers.size() + m_v0Receivers.size(); }

 private:
  bool DoTryPushSample(const std::shared_ptr<V1MediaSample>& sample);
  // Calls f on each of `receivers` over `list`, a copy rebuilt only after a binding
  // change (`version` against m_bindingChanges) and held out while it is walked: a
  // receiver may be removed from inside its send, and one removed meanwhile is passed over.
  template <typename F>
  void WalkHeldOut(const std::set<V1ReceiverItem*>& receivers, std::vector<V1ReceiverItem*>& list, uint64_t& version,
                   F&& f);

  uint32_t m_mediaType = 0;
  CAVQosMsgParser* m_writer = nullptr;
  IAVQosMsgCallback* m_msgCallback = nullptr;
  // Ordered by insertion id would be nicer; pointers keep it simple and unique.
  std::set<V1ReceiverItem*> m_boundReceivers;
  // m_boundReceivers as a list for the forward loop, rebuilt only after a binding change
  // (m_forwardVersion against m_bindingChanges), so a packet walks no tree.
  std::vector<V1ReceiverItem*> m_forwardList;
  uint64_t m_forwardVersion = ~uint64_t{0};
  uint64_t m_bindingChanges = 0;
  std::set<V1ReceiverItem*> m_waitingReceivers;
  std::set<V1ReceiverItem*> m_v0Receivers;
  // m_v0Receivers as a list, rebuilt only after a binding change (m_v0Version).
  std::vector<V1ReceiverItem*> m_v0List;
  uint64_t m_v0Version = ~uint64_t{0};
  V1LayerSet m_layers;
  V1SampleBuffer m_sampleBuffer;
  std::vector<uint8_t> m_frame;
  std::vector<uint8_t> m_whole;
  uint16_t m_packetCounter = 0;
  uint8_t m_curSid = 255;
};

}  // namespace avqos_transfer
