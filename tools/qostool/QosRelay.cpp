/*
 * Relays video and audio between sessions, with one server wrapper per stream. Pump events enter
 * OnEvent, which finds the session's Peer, turns a first hello into a receiver and hands media and
 * QoS packets to the stream's server; the server answers through Stream, where the session id says
 * which session a packet goes to. Run drives the timers and the printed figures from its own
 * thread, so the stream lock is what keeps it apart from the pump. Open must succeed before Run,
 * and Close undoes Open.
 */
#include "tools/qostool/QosRelay.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/CAVQosServer.h"
#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "tests/support/SessionEventPump.h"
#include "tools/qostool/QosSessionLink.h"

namespace qostool {

namespace {
constexpr uint16_t kRelayFirstApp = 620;  // as QosSessionLink
constexpr const char* kRelayNames[2] = {"video", "audio"};
constexpr int32_t kRelayMedia[2] = {2, 1};
constexpr auto kRelayTick = std::chrono::milliseconds(10);
// 100 ticks of 10 ms make the one second between printed lines.
constexpr int kRelayTicksPerLine = 100;

// 9999 is the largest value shown as a number; 10000 and above read "none".
std::string RelayRemb(uint32_t remb) { return remb <= 9999 ? std::to_string(remb) : "none"; }
}  // namespace

// One stream's relay and what it writes: packets go to the session of their channel.
struct QosRelay::Stream final : public AVQosPacketSink {
  Stream(QosRelay* relay, int streamIndex) : owner(relay), index(streamIndex), server(kRelayMedia[streamIndex]) {
    server.SetCallback(this, nullptr);
  }
  virtual ~Stream() = default;
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t sessionId) override {
    Send(QosSessionLink::kQos, packet, length, sessionId);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t sessionId) override {
    // No lock is taken here or in Send: OnEvent and Tick already hold the stream's lock while they
    // call the server, and that covers mediaSent and payload.
    ++mediaSent[sessionId];
    Send(QosSessionLink::kMedia, packet, length, sessionId);
    return S_OK;
  }
  void Send(uint8_t marker, const uint8_t* packet, uint32_t length, uint32_t sessionId) {
    // The manager takes 16-bit session ids. A larger one is dropped, as the cast would turn 65537
    // into session 1 and reach the wrong peer.
    if (owner->m_manager == nullptr || sessionId == 0 || sessionId > 0xFFFF) return;
    // One byte goes in front for the marker, so a 1200-byte packet is sent as 1201. The buffer is
    // a member so that its capacity is reused from packet to packet.
    payload.resize(size_t(length) + 1);
    payload[0] = marker;
    std::copy(packet, packet + length, payload.begin() + 1);
    owner->m_manager->SendData(uint16_t(sessionId), payload.data(), uint32_t(payload.size()));
  }

  QosRelay* owner;
  int index;
  std::mutex lock;  // everything below
  avqos_transfer::CAVQosServerWrapper server;
  std::vector<uint8_t> payload;
  std::vector<std::pair<uint32_t, uint32_t>> receivers;  // (channel id, session id)
  std::map<uint32_t, uint32_t> mediaSent;  // media packets by session id since the last line
};

QosRelay::QosRelay(LinePrinter line) : m_line(std::move(line)) {
  for (int s = 0; s < 2; ++s) m_streams[s] = std::make_unique<Stream>(this, s);
}

QosRelay::~QosRelay() { Close(); }

bool QosRelay::Open(IUnknown* framework, uint32_t ip, uint16_t port, std::string* error) {
  m_manager = new CWSessionManager(nullptr, nullptr);
  // The relay's own reference, given back in Close. When a later step fails, Open just returns
  // false and leaves the cleaning up to Close, which the destructor also calls.
  m_manager->NonDelegatingAddRef();
  if (FAILED(m_manager->Start(framework, 1))) {
    *error = "cannot start the session manager";
    return false;
  }
  m_pump = std::make_unique<testsupport::SessionEventPump>(
      m_manager, [this](uint32_t tag, SESSION_EVENT2* event) { OnEvent(tag, event); });
  for (int s = 0; s < 2; ++s) {
    // The stream index is the tag that comes back in OnEvent. Video registers as application 620
    // and audio as 621.
    const WBASE_NOTIFY notify = m_pump->Notify(uint32_t(s));
    if (FAILED(m_manager->RegisterApplication(uint16_t(kRelayFirstApp + s), &notify, SESSION_SECURITY_NONE))) {
      *error = "cannot register the applications";
      return false;
    }
  }
  // One port number serves both transports, and Open fails unless both listeners start.
  if (m_manager->AddUdpListen2(ip, port, 0) <= 0 || m_manager->AddTcpListen2(ip, port, 0) <= 0) {
    *error = "cannot listen on port " + std::to_string(port);
    return false;
  }
  return true;
}

void QosRelay::OnEvent(uint32_t tag, SESSION_EVENT2* event) {
  // The tag indexes m_streams, which has two entries.
  if (tag >= 2) return;
  const int s = int(tag);
  Stream& stream = *m_streams[s];
  const uint16_t session = uint16_t(event->sessionid);
  if (event->type == SESSION_EVENT_ACCEPTED || event->type == SESSION_EVENT_CREATED) {
    std::lock_guard<std::mutex> hold(m_peerLock);
    // One counter serves both streams: if the video session comes first it gets channel 1000 and
    // the audio session 1001. Ids aren't reused after a close.
    m_peers[session] = Peer{s, m_nextChannel++, false};
    return;
  }
  const bool hello = event->type == SESSION_EVENT_DATA && event->length >= 1 && event->data[0] == QosSessionLink::kHello;
  bool newReceiver = false;
  Peer peer;
  {
    std::lock_guard<std::mutex> hold(m_peerLock);
    auto it = m_peers.find(session);
    // Events of a session that was never announced, or is already closed, are dropped here.
    if (it == m_peers.end()) return;
    // The hello is repeated until data comes; only the first adds the receiver.
    newReceiver = hello && !it->second.receiver;
    if (hello) it->second.receiver = true;
    // Copied before the erase, so a close event still knows its channel id, and so m_peerLock can
    // be released before the stream lock is taken.
    peer = it->second;
    if (event->type == SESSION_EVENT_CLOSED) m_peers.erase(it);
  }
  std::lock_guard<std::mutex> hold(stream.lock);
  if (event->type == SESSION_EVENT_CLOSED) {
    // Only a session that said hello was added to the server, so only such a session is removed
    // from it.
    if (peer.receiver) {
      stream.server.RemoveReceiver(peer.channelId, session);
      std::erase(stream.receivers, std::make_pair(peer.channelId, uint32_t(session)));
    }
    m_line(std::string(kRelayNames[s]) + " session [" + std::to_string(peer.channelId) + "," + std::to_string(session) +
           "] closed");
    return;
  }
  if (event->type != SESSION_EVENT_DATA || event->length < 1) return;
  const uint8_t marker = event->data[0];
  if (marker == QosSessionLink::kHello) {
    if (!newReceiver) return;
    // The hello's byte names the receiver's protocol (0 when absent: first generation).
    const int32_t protocol = event->length >= 2 ? event->data[1] : 0;
    stream.server.AddReceiver(peer.channelId, session, protocol, 0);
    // PrintV0 and PrintV1 walk this list in order of arrival and ask the server for each receiver
    // by channel id.
    stream.receivers.emplace_back(peer.channelId, session);
    m_line(std::string(kRelayNames[s]) + " receiver [" + std::to_string(peer.channelId) + "," + std::to_string(session) +
           "] added");
    return;
  }
  if (marker == QosSessionLink::kMedia || marker == QosSessionLink::kQos) {
    // The marker is cut off, so a 1201-byte event passes on 1200 bytes. Media and QoS packets take
    // the same call, whichever side sent them; the two ids tell the server who did.
    stream.server.WriteDataUnit(event->data + 1, event->length - 1, peer.channelId, session);
  }
}

void QosRelay::Tick() {
  for (auto& stream : m_streams) {
    // Held for one stream at a time, so audio packets can go on while the video timers run.
    std::lock_guard<std::mutex> hold(stream->lock);
    stream->server.OnTimer();
  }
}

void QosRelay::PrintSecond(int second) {
  for (auto& stream : m_streams) {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> hold(stream->lock);
    // The casts find which generation runs at this moment, so a switch between two seconds only
    // changes the form of the line. Lines are gathered inside Inspect and printed once it has
    // returned.
    stream->server.Inspect([&](avqos_transfer::CAVQosServerBase* inner) {
      if (auto* v0 = dynamic_cast<avqos_transfer::CAVQosServer*>(inner)) {
        PrintV0(second, *stream, *v0, &lines);
      } else if (auto* v1 = dynamic_cast<avqos_transfer::V1QosServer*>(inner)) {
        PrintV1(second, *stream, *v1, &lines);
      }
    });
    // Makes the media figures per second, and also drops the entries of sessions that have closed.
    stream->mediaSent.clear();
    for (const auto& line : lines) m_line(line);
  }
}

void QosRelay::PrintV0(int second, Stream& stream, avqos_transfer::CAVQosServer& server,
                       std::vector<std::string>* lines) {
  for (const auto& [channel, session] : stream.receivers) {
    const avqos_transfer::ReceiverItem* item = server.Receiver(channel);
    if (item == nullptr) continue;
    char text[160];
    // The verdict is bit 0 of flags. mediaSent yields 0 for a session that got no media in this
    // second.
    std::snprintf(text, sizeof(text), "%ds %s receiver [%u,%u] r=%d rscale=%.3f verdict=%d remb=%s media=%u", second,
                  kRelayNames[stream.index], channel, session, item->m_r, item->m_rscale, item->m_state.flags & 1,
                  RelayRemb(item->m_remb.load()).c_str(), stream.mediaSent[session]);
    lines->push_back(text);
  }
  QosState up;
  server.GetSenderQosState(&up);
  char text[200];
  std::snprintf(text, sizeof(text), "%ds %s upstream [%u,%u] loss=%u fecloss=%u bc=%u bovr=%u bplr=%u rtt=%u remb=%s",
                second, kRelayNames[stream.index], server.SourceChannelId(), server.SourceSessionId(), up.lossRate,
                up.fecLossRate, up.bc, up.bovr, up.bplr, up.rtt, RelayRemb(up.remb).c_str());
  lines->push_back(text);
}

void QosRelay::PrintV1(int second, Stream& stream, avqos_transfer::V1QosServer& server,
                       std::vector<std::string>* lines) {
  for (const auto& [channel, session] : stream.receivers) {
    avqos_transfer::V1ReceiverItem* item = server.Receiver(channel);
    if (item == nullptr) continue;
    char text[200];
    std::snprintf(text, sizeof(text), "%ds %s v1 receiver [%u,%u] type=%d layers=%s verdict=%d media=%u", second,
                  kRelayNames[stream.index], channel, session, item->m_itemType,
                  item->CurrentLayers().GetText().c_str(), item->m_state.flags & 1, stream.mediaSent[session]);
    lines->push_back(text);
  }
  const QosState& up = server.ReportRecord();
  char text[200];
  // The widest window the source is told of (the summary's largest width and height).
  const uint8_t* window = server.WndSummary();
  // Width and height are read low byte first: 0x60 at index 6 and 0x01 at index 7 give 0x160, a
  // width of 352.
  std::snprintf(text, sizeof(text),
                "%ds %s v1 upstream [%u,%u] loss=%u fecloss=%u bc=%u bovr=%u bplr=%u rtt=%u window=%ux%u", second,
                kRelayNames[stream.index], server.SourceChannelId(), server.SourceSessionId(), up.lossRate,
                up.fecLossRate, up.bc, up.bovr, up.bplr, up.rtt, unsigned(window[6] | window[7] << 8),
                unsigned(window[10] | window[11] << 8));
  lines->push_back(text);
}

void QosRelay::Run(const std::function<bool()>& interrupted) {
  auto next = std::chrono::steady_clock::now();
  for (int tick = 1; !(interrupted && interrupted()); ++tick) {
    // The deadline moves by a fixed 10 ms instead of counting from now, so time spent in Tick
    // doesn't add up. After a slow tick the next ones run without sleeping until the loop has
    // caught up.
    next += kRelayTick;
    std::this_thread::sleep_until(next);
    Tick();
    if (tick % kRelayTicksPerLine == 0) PrintSecond(tick / kRelayTicksPerLine);
  }
}

void QosRelay::Close() {
  // The pump stops first, so that events no longer come in while sessions are closed. Its object
  // is kept until the manager has stopped, because the applications were registered with its
  // notify records. A second call returns at the null manager.
  if (m_pump) m_pump->Stop();
  if (m_manager == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(m_peerLock);
    for (const auto& [session, peer] : m_peers) m_manager->CloseSession(session);
    m_peers.clear();
  }
  m_manager->Stop();
  m_pump.reset();
  m_manager->NonDelegatingRelease();
  m_manager = nullptr;
}

}  // namespace qostool
