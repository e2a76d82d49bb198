#pragma once
// qostool recv: listens for the sessions of qostool send, feeds what arrives to receive
// wrappers the QoS manager creates (video of protocol 1, audio of protocol 0) and sends
// their QoS packets back. Delivered video goes, Annex-B, to one file per spatial layer
// (layer0.h264, layer1.h264 in the output folder). It prints the handshakes, the State
// reports, the NACK rows and (one in ten) the receive-info feedback it sends.
//
// Threads: the session pump hands in packets; the manager's tick drives the wrappers,
// whose callbacks (delivery, packets out) then run under the wrapper's lock. What they
// record is guarded by m_lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "tools/qostool/QosPacketPrinter.h"
#include "tools/qostool/QosSender.h"
#include "tools/qostool/QosSessionLink.h"

namespace avqos_transfer {
class CAVQosClientRWrapper;
}

namespace qostool {

struct QosRecvOptions {
  uint32_t ip = 0;  // network order; 0 is every address
  uint16_t port = 0;
  std::string outDir;       // empty: nothing written (checked at Open)
  uint32_t idleMs = 5000;   // after data has come, this long without any ends the run
  uint16_t windowWidth = 352;
  uint16_t windowHeight = 288;
  // Set: connect to qostool relay there instead of listening.
  std::string relayHost;
  uint16_t relayPort = 0;
  bool v0 = false;  // video through a first-generation client
};

struct QosRecvCounts {
  uint32_t framesDelivered = 0;
  uint32_t audioDelivered = 0;
  uint32_t states = 0;       // State reports sent
  uint32_t nackRows = 0;     // NACK request packets sent
  uint32_t feedbacks = 0;    // receive-info feedback records sent
  bool encInfoSeen = false;  // the sender's encoder information arrived
  bool wndInfoAcked = false;
};

class QosReceiver final : public IAVQosSampleCallback {
 public:
  // frame, when given, gets every delivered video frame with its spatial layer (under the
  // video wrapper's lock).
  QosReceiver(QosRecvOptions options, LinePrinter line,
              std::function<void(int, const uint8_t*, uint32_t)> frame = nullptr);
  ~QosReceiver();
  QosReceiver(const QosReceiver&) = delete;
  QosReceiver& operator=(const QosReceiver&) = delete;

  // Initialises the manager, creates the wrappers and listens. In a test that runs it
  // inside a network namespace only this must run there.
  bool Open(IUnknown* framework, std::string* error);
  // Until the sender's sessions have closed, or idleMs passed without data after some
  // came, or Stop, or interrupted() says so.
  void Run(const std::function<bool()>& interrupted = nullptr);
  void Stop() { m_stop.store(true); }
  void Close();
  // The window-size handshake is read from the live client: ask before Close.
  QosRecvCounts Counts();

  // IAVQosSampleCallback
  void OnAudioSample(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;

 private:
  class Sink;
  void Print(const std::string& text);
  void NotePacket(bool outgoing, const uint8_t* data, uint32_t length);

  QosRecvOptions m_options;
  LinePrinter m_line;
  std::function<void(int, const uint8_t*, uint32_t)> m_frame;
  std::unique_ptr<Sink> m_sinks[QosSessionLink::kStreams];
  std::unique_ptr<QosSessionLink> m_link;
  avqos_transfer::CAVQosClientRWrapper* m_owned[QosSessionLink::kStreams] = {nullptr, nullptr};
  std::atomic<avqos_transfer::CAVQosClientRWrapper*> m_clients[QosSessionLink::kStreams] = {nullptr, nullptr};
  bool m_managerUp = false;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_upSessions{0};
  std::atomic<int> m_everUp{0};
  std::atomic<int64_t> m_lastDataMs{0};
  void SayHello();

  std::mutex m_lineLock;  // m_line; taken after m_lock, never before
  std::mutex m_lock;      // everything below
  QosPacketPrinter m_printer;
  QosRecvCounts m_counts;
  std::vector<std::unique_ptr<FILE, int (*)(FILE*)>> m_layerFiles;  // opened at a layer's first frame
  std::map<std::string, std::string> m_handshakes;                  // last line of each kind
};

}  // namespace qostool
