#pragma once
// The V1 relay's state for one receiver: which spatial and temporal layers it gets and
// through which sub-sender, its own send sequence, FEC, retransmission buffer and
// bandwidth estimator, its window sizes, its last State report and, for relay
// receivers, the reduced encoder information it is told. First-generation receivers
// have their own V0 FEC encoder, so their group numbers go on across a move to another
// sub-sender, and their V0 NACKs are answered from its store.
// No lock: the V1 server creates, calls and destroys items inside its owner's lock.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/QosState.h"
#include "Sonvix/avqostransfer/ResendBudget.h"
#include "Sonvix/avqostransfer/V1FecAdjust.h"
#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "Sonvix/avqostransfer/V1LayerInfo.h"
#include "Sonvix/avqostransfer/V1NackBuffer.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "Sonvix/avqostransfer/v1bwe2.h"
#include "Sonvix/congestionController/JWSendSideCongestionController.h"

namespace avqos_transfer {

class V1ReceiverItem;
class V1QosServerSubSender;

// Implemented by the V1 server only.
class IV1ReceiverItemListener {
 public:
  virtual bool SendNackRes(V1ReceiverItem* item, const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) = 0;
  virtual void OnReceiverMaxBitrate(V1ReceiverItem* item, uint32_t kbps) = 0;
  virtual bool OnReceiverProbe(V1ReceiverItem* item, int32_t kbps, int32_t times) = 0;
  virtual bool SendProbeMedia(V1ReceiverItem* item, const std::shared_ptr<V1MediaSegment>& segment,
                              uint16_t seq) = 0;
  virtual const V1EncInfo* GetEncInfo() = 0;
  virtual bool OnReceiverOveruse(V1ReceiverItem* item) = 0;

 protected:
  ~IV1ReceiverItemListener() = default;
};

// The "qosinfo" statistics the server keeps for each receiver.
struct V1ReceiverStatistics {
  uint32_t recvBitrate = 0, lossRate = 0, fecLossRate = 0, bc = 0, bovr = 0, bplr = 0, bpld = 0, bfplr = 0;
  uint32_t lossBurst = 0;  // max
  uint8_t flags = 0;       // OR of the bad flags
  uint32_t count = 0;
};

class V1ReceiverItem : public bitrate_controller::JWNetworkChangedObserver,
                       public IV1NackBufferListener,
                       public IV1BweListener,
                       public IV1FecAdjustListener {
 public:
  enum ItemType : int32_t { kV0 = 0, kClient = 1, kRelay = 2 };
  enum Reason : int32_t { kWndSettled = 0, kEncInfo = 1, kOveruse = 2, kProbe = 3, kAdded = 4, kMaxBitrate = 5 };
  static constexpr uint32_t kWndSettleMs = 2000;
  static constexpr uint32_t kServerSLayerGapMs = 400;
  static constexpr int32_t kStartCapKbps = 10000;
  // A remote receiver without a report for this long gets no media and does not steer
  // the source's window until it reports again.
  static constexpr uint32_t kQuietAfterMs = 5000;

  V1ReceiverItem(CAVQosMsgParser* writer, uint32_t toChannelId, uint32_t toSessionId, int32_t itemType);
  ~V1ReceiverItem() override;
  V1ReceiverItem(const V1ReceiverItem&) = delete;
  V1ReceiverItem& operator=(const V1ReceiverItem&) = delete;

  void OnNetworkChanged(uint32_t, uint32_t, uint8_t, int32_t) override {}

  void SetListener(IV1ReceiverItemListener* listener) { m_listener = listener; }
  void SetMediaType(int32_t mediaType) { m_mediaType = mediaType; }
  void SetEncInfo(const V1EncInfo& info);
  void SetEncInfoAck(uint32_t version) { m_recvEncInfo.SetAckVersion(version); }
  bool CheckChangeLayer(const V1EncInfo& info, int32_t reason, int32_t a, int32_t b);
  void StartChangeToSubSender(V1QosServerSubSender* subSender, bool force);
  void UnbindSubSenders();
  // Taken out of the relay (maybe from inside one of its own sends): unbound, and from
  // now on it writes nothing, though it lives until the relay's call returns.
  void Remove();
  bool Removed() const { return m_removed != 0; }
  void SetPaused(bool pause);
  void CheckTimer(uint32_t now, bool* settled);
  // The receiver reported (a State or receive feedback); false when it was quiet.
  bool NoteReport(uint32_t now);
  // True once kQuietAfterMs passed without a report (updated by CheckTimer).
  bool Quiet() const { return m_quiet != 0; }
  // Media is sent only to a receiver that is neither paused nor quiet.
  bool Receiving() const { return m_paused == 0 && m_quiet == 0 && m_removed == 0; }
  void OnRecvState(uint32_t now, const QosState& state);
  void OnV0WndSizeChanged(uint16_t width, uint16_t height);
  void OnVideoWndSizeV1(const uint8_t* body);
  void OnV0Nack(const QosNackEntry& row, uint32_t now);
  void OnNackReqV1(const std::vector<uint16_t>& sequences);
  void OnRecvInfoFeedback(const uint8_t* body);
  int GetWndCount() const { return m_wndInfo.GetCount(); }
  bool GetWndEntry(int index, uint16_t* width, uint16_t* height, uint32_t* count) const {
    return m_wndInfo.GetEntry(index, width, height, count);
  }
  bool SendSegment(uint32_t now, uint16_t subSenderSeq, const std::shared_ptr<V1MediaSegment>& segment,
                   uint8_t* packet, uint32_t length);
  uint16_t NextSendSeq() { return m_sendSeq++; }
  // A first-generation receiver's V0 frame (kV0FrameBytes long) through its own FEC.
  void SendV0Frame(const uint8_t* frame, uint32_t length);
  void OnWaitGetKeyFrame(V1QosServerSubSender* subSender);

  // IV1NackBufferListener
  void OnResendSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override;
  void OnProbeSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override;
  // IV1BweListener
  void OnV1BweOverUseed() override;
  int32_t OnV1BweSendProbe(uint32_t bytes) override;
  bool OnV1BweProbeBrChange(uint32_t kbps, uint32_t times) override;
  void OnV1BweFbLoss(uint32_t percent) override;
  // IV1FecAdjustListener
  void OnFECParamChanged(int k, int r, int maxTemporalLayer, int frameLength) override;

  uint32_t m_toChannelId;
  uint32_t m_toSessionId;
  int32_t m_itemType;
  uint8_t m_wholeSample = 0;
  int32_t m_capKbps = kStartCapKbps;
  // The receiver's last State; flags carries its bad flag.
  QosState m_state;
  V1ReceiverStatistics m_stats;
  uint32_t m_lastStateTime;
  uint16_t m_lastStateSeq = 0;
  uint16_t m_reportedStateSeq = 0;

  // What tests and the server look at.
  const V1LayerSet& CurrentLayers() const { return m_curLayers; }
  const V1LayerSet& PreviousLayers() const { return m_prevLayers; }
  V1QosServerSubSender* CurrentSubSender() const { return m_pCurSubSender; }
  V1QosServerSubSender* WaitingSubSender() const { return m_pWaitKeySubSender; }
  const V1EncInfo& ReceiverEncInfo() const { return m_recvEncInfo; }
  const V1WndInfo& WndInfo() const { return m_wndInfo; }
  V1Bwe2& Bwe() { return *m_bwe; }
  const V1NackBuffer& NackBuffer() const { return m_nackBuffer; }
  bool Paused() const { return m_paused != 0; }
  bool WaitingKeyAfterResume() const { return m_waitKeyAfterResume != 0; }
  uint32_t V0NackRequests() const { return m_v0NackRequests; }
  uint32_t V0ResentBytes() const { return m_v0ResentBytes; }
  uint32_t V0ResendsRefused() const { return m_v0ResendsRefused; }
  uint16_t SendSeq() const { return m_sendSeq; }
  bool HasCongestionController() const { return m_controller != nullptr; }
  void SetLastLayerChangeForTest(uint32_t t) { m_lastLayerChange = t; }

 private:
  void CopyToPrevious() { m_prevLayers = m_curLayers; }
  void WriteRecvEncInfoIfUnacked();
  bool CheckChangeServerOnOveruse(const V1EncInfo& info);
  bool CheckChangeServerSLayer(const V1EncInfo& info, int delta);
  bool CheckChangeServerOnProbe(const V1EncInfo& info, int32_t kbps);
  bool CheckChangeClientOnOveruse(const V1EncInfo& info);
  bool CheckChangeClientSLayer(const V1EncInfo& info, int delta, int temporalLimit);
  bool CheckChangeClientOnProbe(const V1EncInfo& info, int32_t kbps, int32_t times);
  void DoLayerChange(V1QosServerSubSender* subSender);
  void WndSize(const V1EncInfo& info, uint16_t* width, uint16_t* height);

  CAVQosMsgParser* m_writer;
  int32_t m_mediaType = 2;
  V1LayerSet m_curLayers;
  V1LayerSet m_prevLayers;
  V1QosServerSubSender* m_pCurSubSender = nullptr;
  V1QosServerSubSender* m_pWaitKeySubSender = nullptr;
  IV1ReceiverItemListener* m_listener = nullptr;
  V1WndInfo m_wndInfo;
  uint8_t m_wndChanged = 0;
  uint32_t m_wndChangedTime = 0;
  V1NackBuffer m_nackBuffer;
  std::unique_ptr<V1Bwe2> m_bwe;
  uint32_t m_lastWndChange = 0;
  V1EncInfo m_encInfo;
  V1EncInfo m_recvEncInfo;
  int32_t m_versionOffset = 0;
  uint8_t m_fecK = 0;
  uint8_t m_fecR = 0;
  V1FecAdjust m_fecAdjust;
  uint8_t m_paused = 0;
  uint8_t m_removed = 0;
  uint8_t m_waitKeyAfterResume = 0;
  V1FecEncoder m_fecEncoder;
  std::vector<V1FecPacketSet> m_fecResults;
  uint16_t m_sendSeq = 0;
  uint32_t m_v0NackRequests = 0;
  uint32_t m_v0ResentBytes = 0;
  ResendBudget m_v0Resends;
  uint32_t m_v0ResendsRefused = 0;  // answers left out over the budget
  struct V0Resend {
    uint32_t time;
    uint32_t count;
  };
  std::map<uint16_t, V0Resend> m_v0History;
  WFecEncoder m_v0Encoder;
  std::vector<uint8_t> m_v0Output;
  uint32_t m_lastLayerChange = 0;
  uint8_t m_droppingLayer = 0;
  int32_t m_lastStateRtt = 0;
  uint32_t m_lastReportTime = 0;
  uint8_t m_quiet = 0;
  // Never built: nothing would feed a first-generation receiver's controller here.
  std::unique_ptr<bitrate_controller::JWSendSideCongestionController> m_controller;
};

}  // namespace avqos_transfer
