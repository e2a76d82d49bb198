/*
 * Receives one video and one audio stream, feeds each to a wrapper made by the QoS manager and
 * returns the wrapper's packets to the sender. Session data enters through the link callback built
 * in Open, which picks the wrapper by stream and the write call by marker; answers leave through
 * Sink, and finished media arrives in OnAudioSample and OnVideoSample. Run does no media work: it
 * watches atomics the link callback updates and decides when to end. The order is Open, Run,
 * Counts, Close, because Close clears the client pointers that Counts reads.
 */
#include "tools/qostool/QosReceiver.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/avqostransfer/v1clientr.h"

namespace qostool {

namespace {
using Clock = std::chrono::steady_clock;
using avqos_transfer::CAVQosClientRWrapper;
using avqos_transfer::CAVQosManager;
constexpr int kFeedbackLineEvery = 10;
// Also the number of slots in m_layerFiles; OnVideoSample treats a layer at or above it as layer
// 0, so the index stays in range.
constexpr int kMaxLayers = 4;

// Steady time, so a change of the wall clock can't trip the idle check in Run.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}
}  // namespace

// The media receiver's part for one stream: the wrapper's packets back onto the session.
class QosReceiver::Sink final : public AVQosPacketSink {
 public:
  Sink(QosReceiver* owner, int stream) : m_owner(owner), m_stream(stream) {}
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    // Only video packets are noted, so the State, NACK and feedback counts leave audio out.
    if (m_stream == QosSessionLink::kVideo) m_owner->NotePacket(true, packet, length);
    if (m_owner->m_link) m_owner->m_link->Send(m_stream, QosSessionLink::kQos, packet, length);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    if (m_owner->m_link) m_owner->m_link->Send(m_stream, QosSessionLink::kMedia, packet, length);
    return S_OK;
  }
  void OnTemporalSvcChanged(int32_t flag) override {
    m_owner->Print("temporal layers in the stream: " + std::string(flag ? "several" : "one"));
  }

 private:
  QosReceiver* m_owner;
  int m_stream;
};

QosReceiver::QosReceiver(QosRecvOptions options, LinePrinter line,
                         std::function<void(int, const uint8_t*, uint32_t)> frame)
    : m_options(std::move(options)), m_line(std::move(line)), m_frame(std::move(frame)) {}

QosReceiver::~QosReceiver() { Close(); }

// Lines come from Run's thread as well as from session and wrapper callbacks; the lock lets one at
// a time into m_line. Without an m_line the text is dropped.
void QosReceiver::Print(const std::string& text) {
  std::lock_guard<std::mutex> hold(m_lineLock);
  if (m_line) m_line(text);
}

bool QosReceiver::Open(IUnknown* framework, std::string* error) {
  // Empty slots that carry their deleter. unique_ptr doesn't call it for null, so a layer that
  // never arrives needs no special case in Close.
  for (int s = 0; s < kMaxLayers; ++s) m_layerFiles.emplace_back(nullptr, [](FILE* f) { return std::fclose(f); });
  CAVQosManager::Init(framework, nullptr, 1);
  m_managerUp = true;
  // The link is made before the wrappers because their sinks send through it. Until m_clients is
  // filled below, the data callback finds null and drops what it gets.
  m_link = std::make_unique<QosSessionLink>(
      [this](int stream, uint8_t marker, const uint8_t* data, uint32_t length) {
        // A relay keeps answering RTT probes after the source ended: only media counts there.
        if (marker == QosSessionLink::kMedia || m_options.relayHost.empty()) m_lastDataMs.store(NowMs());
        CAVQosClientRWrapper* client = m_clients[stream].load();
        if (client == nullptr) return;
        if (marker == QosSessionLink::kQos) {
          if (stream == QosSessionLink::kVideo) NotePacket(false, data, length);
          client->WriteQosData(data, length);
        } else if (marker == QosSessionLink::kMedia) {
          client->WriteDataUnit(data, length);
        }
      },
      [this](int stream, bool up) {
        Print(std::string(stream == QosSessionLink::kVideo ? "video" : "audio") + " session " +
              (up ? "up" : "closed"));
        if (up) m_everUp.fetch_add(1);
        m_upSessions.fetch_add(up ? 1 : -1);
      });
  // Video first, then audio: audio stays on protocol 0 whatever the options say.
  const int32_t media[2] = {2, 1}, protocol[2] = {m_options.v0 ? 0 : 1, 0};
  for (int s = 0; s < QosSessionLink::kStreams; ++s) {
    m_sinks[s] = std::make_unique<Sink>(this, s);
    m_owned[s] = CAVQosManager::CreateClientR(media[s], kQosChannel[s], kQosChannel[s], m_sinks[s].get(), nullptr,
                                              protocol[s]);
    if (m_owned[s] == nullptr) {
      *error = "the manager made no receive client";
      return false;
    }
    m_owned[s]->SetCallback(m_sinks[s].get(), this);
  }
  // Set before the pointers are published in m_clients, so no session packet reaches the video
  // wrapper ahead of its window size.
  m_owned[QosSessionLink::kVideo]->SetVideoWndSize(m_options.windowWidth, m_options.windowHeight);
  for (int s = 0; s < QosSessionLink::kStreams; ++s) m_clients[s].store(m_owned[s]);
  if (m_options.relayHost.empty()) return m_link->Listen(framework, m_options.ip, m_options.port, error);
  if (!m_link->Connect(framework, m_options.relayHost, m_options.relayPort, QosTransport::Udp, 20000, error)) return false;
  SayHello();
  return true;
}

void QosReceiver::SayHello() {
  // The relay learns each stream's protocol from the hello.
  for (int s = 0; s < QosSessionLink::kStreams; ++s) {
    const uint8_t protocol = s == QosSessionLink::kVideo && !m_options.v0 ? 1 : 0;
    m_link->Send(s, QosSessionLink::kHello, &protocol, 1);
  }
}

void QosReceiver::Run(const std::function<bool()>& interrupted) {
  for (int step = 1; !m_stop.load() && !(interrupted && interrupted()); ++step) {
    // 25 steps of 20 ms: with a relay the hello goes out again about every 500 ms until the first
    // media packet sets m_lastDataMs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A relay learns its receivers from their hello, which may be lost on the way.
    if (!m_options.relayHost.empty() && m_lastDataMs.load() == 0 && step % 25 == 0) SayHello();
    // m_upSessions is 0 both before the first session and after the last one; m_everUp tells the
    // two apart, so a listener keeps waiting for its sender.
    if (m_everUp.load() > 0 && m_upSessions.load() <= 0) break;
    const int64_t last = m_lastDataMs.load();
    // Zero means no data yet, so waiting for the first packet never counts as idle. With idleMs
    // 5000 and the last data at 12000, the run ends once the clock passes 17000.
    if (last != 0 && NowMs() - last > int64_t(m_options.idleMs)) {
      Print("no data for " + std::to_string(m_options.idleMs) + " ms");
      break;
    }
  }
}

void QosReceiver::Close() {
  // The order matters. Clearing m_clients makes the link callback drop packets, then events stop,
  // then the wrappers go, and only then the link, since a sink may send through it until its
  // wrapper is destroyed. A second call, as from the destructor, finds null pointers and a false
  // flag and does nothing.
  for (auto& client : m_clients) client.store(nullptr);
  if (m_link) m_link->StopEvents();
  for (auto& client : m_owned) {
    if (client) CAVQosManager::DestroyClientR(client);
    client = nullptr;
  }
  if (m_link) m_link->Close();
  m_link.reset();
  if (m_managerUp) CAVQosManager::Release();
  m_managerUp = false;
  m_layerFiles.clear();
}

QosRecvCounts QosReceiver::Counts() {
  // The wrapper's lock before m_lock, as in delivery.
  bool acked = false;
  if (CAVQosClientRWrapper* video = m_clients[QosSessionLink::kVideo].load()) {
    video->Inspect([&](avqos_transfer::CAVQosClientRBase* inner) {
      // The cast fails for a first-generation client, so acked stays false there.
      auto* v1 = dynamic_cast<avqos_transfer::CAVQosClientRV1*>(inner);
      acked = v1 != nullptr && v1->WndInfoAcknowledged();
    });
  }
  // Taken the other way round, this thread and a delivery could each hold the lock the other waits
  // for.
  std::lock_guard<std::mutex> hold(m_lock);
  QosRecvCounts counts = m_counts;
  counts.wndInfoAcked = acked;
  return counts;
}

// What the video wrapper sends and the QoS packets the sender sends it, as lines: the
// handshakes, State reports, NACK rows and every tenth feedback record.
void QosReceiver::NotePacket(bool outgoing, const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(m_lock);
  // The printer keeps lines from earlier packets; without this they would be counted again.
  m_printer.Clear();
  m_printer.Parse(data, length, 0, 0);
  for (const std::string& text : m_printer.Lines()) {
    const auto starts = [&text](const char* name) { return text.rfind(name, 0) == 0; };
    bool print = true;
    if (starts("State")) {
      ++m_counts.states;
    } else if (starts("NackReqV1") || starts("NACK")) {
      ++m_counts.nackRows;
    } else if (starts("V1RecvInfoFeedback")) {
      // The old count is tested, so the records at 0, 10 and 20 are printed: the first one, then
      // one in ten.
      print = m_counts.feedbacks++ % kFeedbackLineEvery == 0;
    } else if (starts("VideoEncInfoV1") || starts("WndInfoV1Ack") || starts("VideoWndSizeV1")) {
      // A handshake message is repeated until answered: printed when it changes.
      if (starts("VideoEncInfoV1 ")) m_counts.encInfoSeen = true;
      // The key is the line's first word plus the direction, such as "WndInfoV1Ack>" for one that
      // came in, so each direction has its own last line. The space in the test above keeps
      // VideoEncInfoV1Ack, which shares the prefix, from setting encInfoSeen.
      std::string& last = m_handshakes[text.substr(0, text.find(' ')) + (outgoing ? "<" : ">")];
      print = last != text;
      last = text;
    } else {
      print = false;
    }
    if (print) Print(std::string(outgoing ? "out " : "in ") + text);
  }
}

void QosReceiver::OnAudioSample(const uint8_t*, uint32_t, uint32_t, uint32_t) {
  std::lock_guard<std::mutex> hold(m_lock);
  ++m_counts.audioDelivered;
}

// Under the video wrapper's lock, inside the receive client's delivery: its current
// spatial layer is the frame's.
void QosReceiver::OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) {
  int sid = 0;
  // Reads m_owned because Close clears m_clients first, while a delivery may still be running.
  if (CAVQosClientRWrapper* video = m_owned[QosSessionLink::kVideo]) {
    video->Inspect([&](avqos_transfer::CAVQosClientRBase* inner) {
      if (auto* v1 = dynamic_cast<avqos_transfer::CAVQosClientRV1*>(inner)) sid = v1->CurrentSpatialLayer();
    });
  }
  if (sid >= kMaxLayers) sid = 0;
  // Called before m_lock is taken, so a slow frame callback doesn't hold up threads that only
  // record counts.
  if (m_frame) m_frame(sid, data, length);
  std::lock_guard<std::mutex> hold(m_lock);
  ++m_counts.framesDelivered;
  if (m_options.outDir.empty()) return;
  auto& file = m_layerFiles[size_t(sid)];
  if (!file) {
    const std::string path = m_options.outDir + "/layer" + std::to_string(sid) + ".h264";
    file.reset(std::fopen(path.c_str(), "wb"));
    if (!file) {
      Print("cannot write " + path);
      // One failed open ends writing for every layer, including those already open, so the message
      // comes once; frames are still counted.
      m_options.outDir.clear();
      return;
    }
  }
  std::fwrite(data, 1, length, file.get());
}

}  // namespace qostool
