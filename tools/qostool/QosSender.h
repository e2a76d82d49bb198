#pragma once
// qostool send: layered video (the layered source of the test support, 2 spatial and 3
// temporal layers) or the frames of an Annex-B file, and numbered audio frames, through
// send clients the QoS manager creates, over the sessions of QosSessionLink. The
// clients' packets go straight to the session (no pacing); media and probe packets are
// reported as sent. It prints over-use (a request to give up a spatial layer), changes
// of the temporal layers sent, probe results, the receiver's State reports and the
// handshake; a request to give up a spatial layer reconfigures the source and reports
// its new layers to the send client, as the media sender and encoder do.
//
// Threads: Run is the encoder thread; a 10 ms thread drives the estimator and watches
// the client; the session pump hands in the receiver's packets. Callbacks of the send
// clients may come from any of them; what they touch is atomic or under m_lineLock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "tests/support/LayeredVideoSource.h"
#include "tools/qostool/AnnexB.h"
#include "tools/qostool/QosSessionLink.h"

namespace qostool {

using LinePrinter = std::function<void(const std::string&)>;

struct QosSendOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  QosTransport transport = QosTransport::Udp;
  // Layered source, or (when file is not empty) these frames at fileFps.
  corvatest::LayeredVideoSource::Options source;
  std::vector<AnnexBFrame> file;
  int fileFps = 25;
  uint32_t seconds = 10;  // how long the layered source runs
  int spatialLayers = 2;  // of the layered source: 1 leaves the top layer out
  uint32_t audioFrames = 0;
  uint32_t connectTimeoutMs = 20000;
  uint32_t drainMs = 1000;  // after the last frame, for repairs
  bool v0 = false;          // file video through a first-generation client
};

struct QosSendCounts {
  uint32_t framesWritten = 0;   // video frames handed to the send client
  uint32_t audioWritten = 0;
  uint32_t temporalDrops = 0;   // times the temporal layers sent went down
  uint32_t temporalRestores = 0;
  uint32_t spatialRequests = 0;  // requests to give up a spatial layer
  uint32_t probes = 0;           // OnV1NetBitrate calls
  uint32_t states = 0;           // State reports from the receiver
  uint32_t encoderChanges = 0;   // layers reported to the send client
  uint64_t bytesWritten = 0;     // video bytes handed to the send client
  bool encInfoAcked = false;
};

class QosSender final : public IAVQosClientSCallback {
 public:
  // line gets every printed line (any thread, one at a time); frame, when given, every
  // layer frame written (encoder thread).
  QosSender(QosSendOptions options, LinePrinter line,
            std::function<void(const corvatest::LayerFrame&)> frame = nullptr);
  ~QosSender();
  QosSender(const QosSender&) = delete;
  QosSender& operator=(const QosSender&) = delete;

  // Initialises the manager, creates the clients and opens the sessions. In a test that
  // runs it inside a network namespace only this must run there.
  bool Open(IUnknown* framework, std::string* error);
  // Writes the video and audio in real time, then waits drainMs; false when the source
  // fails. Stop ends it early.
  bool Run(std::string* error);
  void Stop() { m_stop.store(true); }
  // Destroys the clients, closes the sessions and releases the manager.
  void Close();
  QosSendCounts Counts();
  uint32_t MaxTemporalLayer();

  // IAVQosClientSCallback
  HRESULT OnQosState(const QosState* state, uint32_t channelId, uint32_t sessionId) override;
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  HRESULT OnTransportFeedback(const uint8_t*, uint32_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t* record, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoWndSizeV1(const void* windows, uint32_t count) override;
  bool OnV1NetBitrate(int32_t kbps, int32_t probeSuccessCount) override;
  void OnV1BWOveruse() override;

 private:
  class Sink;
  void Print(const std::string& text);
  void Watch();
  bool RunLayered(std::string* error);
  void RunFile();
  void RunAudio();
  void ReportLayers(const corvatest::LayeredVideoSource& source, bool restricted);

  QosSendOptions m_options;
  LinePrinter m_line;
  std::function<void(const corvatest::LayerFrame&)> m_frame;
  std::mutex m_lineLock;
  std::unique_ptr<Sink> m_sinks[QosSessionLink::kStreams];
  std::unique_ptr<QosSessionLink> m_link;
  // Published to the pump thread once set up; null again before the clients go.
  std::atomic<IAVQosClientS*> m_clients[QosSessionLink::kStreams] = {nullptr, nullptr};
  IAVQosClientS* m_owned[QosSessionLink::kStreams] = {nullptr, nullptr};
  bool m_managerUp = false;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_watchStop{false};
  std::atomic<bool> m_giveUpSpatial{false};
  std::thread m_watcher;
  std::atomic<uint32_t> m_framesWritten{0}, m_audioWritten{0}, m_temporalDrops{0}, m_temporalRestores{0},
      m_spatialRequests{0}, m_probes{0}, m_states{0};
  std::atomic<bool> m_encInfoAcked{false};
  std::atomic<uint32_t> m_encoderChanges{0};
  std::atomic<uint64_t> m_bytesWritten{0};
};

}  // namespace qostool
