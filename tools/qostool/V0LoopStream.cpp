#include "tools/qostool/V0LoopStream.h"

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosClientR.h"
#include "Sonvix/avqostransfer/CAVQosClientS.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "tools/qostool/LoopEndpoints.h"

namespace qostool {

// Named, not anonymous: the stream's parts hold these.
namespace v0stream {

constexpr uint32_t kChannelId = 7;
constexpr uint32_t kSessionId = 9;

// Packets of one client put on their way.
class CarrierSink final : public AVQosPacketSink {
 public:
  CarrierSink(V0LoopStream::Carrier carry, std::atomic<uint32_t>* failures, V0LoopStream::Carrier dataUnits = nullptr)
      : m_carry(std::move(carry)), m_dataUnits(std::move(dataUnits)), m_failures(failures) {}
  virtual ~CarrierSink() = default;
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    return Carry(m_carry, packet, length);
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    return Carry(m_dataUnits ? m_dataUnits : m_carry, packet, length);
  }

 private:
  HRESULT Carry(const V0LoopStream::Carrier& carry, const uint8_t* packet, uint32_t length) {
    if (!carry(packet, length)) m_failures->fetch_add(1);
    return S_OK;
  }
  V0LoopStream::Carrier m_carry;
  V0LoopStream::Carrier m_dataUnits;
  std::atomic<uint32_t>* m_failures;
};

// Notes the State reports and NACKs in what the receiver writes; the rest is nothing
// to it.
class ReceiverWatch final : public avqos_transfer::AVQosV1Ignored {
 public:
  virtual ~ReceiverWatch() = default;
  bool OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return true;
  }
  void OnState(const QosState& state, uint16_t, uint32_t, uint32_t, uint8_t) override { states.push_back(state); }
  void OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void OnNACK(const uint8_t*, uint32_t, uint32_t, uint32_t) override { ++nackPackets; }
  void OnRttMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDelayMsg(const avqos_transfer::QosDelayMsg&, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override {}

  std::vector<QosState> states;
  uint32_t nackPackets = 0;
};

using Delivered = DeliveredSamples;
using SenderEvents = SilentSenderEvents;

// The receiver's packets pass the watch before they leave.
class WatchedCarrier {
 public:
  WatchedCarrier(ReceiverWatch* watch, V0LoopStream::Carrier carry) : m_carry(std::move(carry)) {
    m_reader.SetMsgProcessor(watch);
  }
  bool operator()(const uint8_t* packet, uint32_t length) {
    m_reader.Parse(packet, length, kChannelId, kSessionId);
    return m_carry(packet, length);
  }

 private:
  avqos_transfer::CAVQosMsgParser m_reader;
  V0LoopStream::Carrier m_carry;
};

}  // namespace v0stream

struct V0LoopStream::Parts {
  Parts(Media kind, bool nack, Carrier toReceiver, Carrier toSender, Carrier dataUnits)
      : media(kind),
        watchedBack(std::make_shared<v0stream::WatchedCarrier>(&watch, std::move(toSender))),
        toReceiverSink(std::move(toReceiver), &failures, std::move(dataUnits)),
        toSenderSink([back = watchedBack](const uint8_t* p, uint32_t n) { return (*back)(p, n); }, &failures),
        sender(kind, v0stream::kChannelId, v0stream::kSessionId),
        receiver(kind, v0stream::kChannelId, v0stream::kSessionId, &toSenderSink) {
    sender.SetNackParam(nack);
    parser.SetMsgProcessor(&receiver);
    parser.m_pMsgCallback = &toSenderSink;
    receiver.m_pParser = &parser;
    receiver.SetNackParam(nack);
    receiver.SetCallback(nullptr, &delivered);
  }

  Media media;
  std::atomic<uint32_t> failures{0};
  std::mutex lock;  // the receive client, the watch and what was delivered
  v0stream::ReceiverWatch watch;
  std::shared_ptr<v0stream::WatchedCarrier> watchedBack;
  v0stream::CarrierSink toReceiverSink;
  v0stream::CarrierSink toSenderSink;
  v0stream::SenderEvents senderEvents;
  v0stream::Delivered delivered;
  avqos_transfer::CAVQosClientS sender;
  avqos_transfer::CAVQosClientR receiver;
  avqos_transfer::CAVQosMsgParser parser;
};

V0LoopStream::V0LoopStream(Media media, bool nack, Carrier toReceiver, Carrier toSender, Carrier dataUnits)
    : m_parts(std::make_unique<Parts>(media, nack, std::move(toReceiver), std::move(toSender), std::move(dataUnits))) {}

V0LoopStream::~V0LoopStream() = default;

void V0LoopStream::Start(uint32_t videoBitrate, int fps, IAVQosClientSCallback* events) {
  if (m_parts->media == kVideo) {
    VideoEncLayerParam layers;
    layers.snum = 1;
    layers.tlnum[0] = 1;
    layers.fr[0] = fps;
    layers.br[0][0] = int32_t(videoBitrate);
    m_parts->sender.ChangeVideoEncParam(&layers, false);
  }
  m_parts->sender.SetCallback(&m_parts->toReceiverSink, events ? events : &m_parts->senderEvents);
}

void V0LoopStream::GetFecParam(int* k, int* r) { m_parts->sender.GetFecParam(k, r); }

void V0LoopStream::WriteAudio(const uint8_t* data, uint32_t length) { m_parts->sender.WriteAudioSample(data, length, 20); }

void V0LoopStream::WriteVideo(const uint8_t* data, uint32_t length, bool key) {
  m_parts->sender.WriteVideoSample(data, length, key);
}

void V0LoopStream::AtReceiver(const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(m_parts->lock);
  m_parts->parser.Parse(data, length, v0stream::kChannelId, v0stream::kSessionId);
}

void V0LoopStream::AtSender(const uint8_t* data, uint32_t length) {
  m_parts->sender.WriteQosData(data, length, v0stream::kChannelId, v0stream::kSessionId);
}

void V0LoopStream::Tick() {
  std::lock_guard<std::mutex> hold(m_parts->lock);
  m_parts->receiver.OnTimer();
}

V0LoopStreamRecord V0LoopStream::Record() {
  std::lock_guard<std::mutex> hold(m_parts->lock);
  V0LoopStreamRecord record;
  record.delivered = m_parts->delivered.samples;
  record.states = m_parts->watch.states;
  record.nackPackets = m_parts->watch.nackPackets;
  record.sendFailures = m_parts->failures.load();
  return record;
}

void V0LoopStream::Summary(size_t* delivered, uint32_t* nackPackets, QosState* lastState, bool* haveState) {
  std::lock_guard<std::mutex> hold(m_parts->lock);
  *delivered = m_parts->delivered.samples.size();
  *nackPackets = m_parts->watch.nackPackets;
  *haveState = !m_parts->watch.states.empty();
  if (*haveState) *lastState = m_parts->watch.states.back();
}

}  // namespace qostool
