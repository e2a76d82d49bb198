#include "tools/qostool/QosSender.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/avqostransfer/v1clients.h"
#include "base/WClock.h"
#include "tools/qostool/V0Loop.h"

namespace qostool {

namespace {

using Clock = std::chrono::steady_clock;
using avqos_transfer::CAVQosManager;
constexpr auto kTick = std::chrono::milliseconds(10);
constexpr int kTicksPerLine = 100;
constexpr auto kAudioFrameTime = std::chrono::milliseconds(20);
// The media packets' kinds on the wire: a media segment and a probe.
constexpr uint8_t kMediaSegmentKind = 0x05;
constexpr uint8_t kProbeKind = 0x35;

// The source's layers as the encoder reports them: each spatial layer's bitrate split
// half to temporal layer 0 and a quarter to each of the others.
VideoEncLayerParam LayersOf(const corvatest::LayeredVideoSource& source) {
  const auto& options = source.GetOptions();
  VideoEncLayerParam layers;
  layers.snum = source.SpatialLayers();
  for (int s = 0; s < layers.snum; ++s) {
    const bool top = s == 1;
    layers.width[s] = top ? options.width : options.width / 2;
    layers.height[s] = top ? options.height : options.height / 2;
    layers.tlnum[s] = 3;
    layers.fr[s] = options.fps;
    const int32_t bps = (top ? options.topKbps : options.baseKbps) * 1000;
    layers.br[s][0] = bps / 2;
    layers.br[s][1] = bps / 4;
    layers.br[s][2] = bps / 4;
  }
  return layers;
}

std::string Describe(const VideoEncLayerParam& layers) {
  std::string text = "layers: spatial=" + std::to_string(layers.snum);
  for (int s = 0; s < layers.snum; ++s) {
    int32_t bps = 0;
    for (int t = 0; t < layers.tlnum[s]; ++t) bps += layers.br[s][t];
    text += " [" + std::to_string(s) + "] " + std::to_string(layers.width[s]) + "x" + std::to_string(layers.height[s]) +
            " temporal=" + std::to_string(layers.tlnum[s]) + " " + std::to_string(bps / 1000) + "kbps";
  }
  return text;
}

}  // namespace

// The media sender's part for one stream: packets straight onto the session, media and
// probe packets reported to the send client as sent.
class QosSender::Sink final : public AVQosPacketSink {
 public:
  Sink(QosSessionLink* link, int stream, std::atomic<IAVQosClientS*>* client)
      : m_link(link), m_stream(stream), m_client(client) {}
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    m_link->Send(m_stream, QosSessionLink::kQos, packet, length);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    const bool sent = m_link->Send(m_stream, QosSessionLink::kMedia, packet, length);
    IAVQosClientS* client = m_client->load();
    if (sent && client != nullptr && m_stream == QosSessionLink::kVideo && length >= 4 &&
        (packet[0] == kMediaSegmentKind || packet[0] == kProbeKind)) {
      const uint16_t seq = static_cast<uint16_t>(packet[2] | (packet[3] << 8));
      client->OnPacketSent(packet[0] == kMediaSegmentKind ? MediaSenderPacketBuffer::kMediaSegment
                                                          : MediaSenderPacketBuffer::kProbe,
                           WBASELIB::WGetTickCount(), length, seq);
    }
    return S_OK;
  }

 private:
  QosSessionLink* m_link;
  int m_stream;
  std::atomic<IAVQosClientS*>* m_client;
};

QosSender::QosSender(QosSendOptions options, LinePrinter line, std::function<void(const corvatest::LayerFrame&)> frame)
    : m_options(std::move(options)), m_line(std::move(line)), m_frame(std::move(frame)) {}

QosSender::~QosSender() { Close(); }

void QosSender::Print(const std::string& text) {
  std::lock_guard<std::mutex> hold(m_lineLock);
  if (m_line) m_line(text);
}

bool QosSender::Open(IUnknown* framework, std::string* error) {
  CAVQosManager::Init(framework, nullptr, 1);
  m_managerUp = true;
  m_owned[QosSessionLink::kVideo] =
      CAVQosManager::CreateClientS(2, kQosChannel[QosSessionLink::kVideo], kQosChannel[QosSessionLink::kVideo],
                                   nullptr, m_options.v0 ? 0 : 1, nullptr);
  m_owned[QosSessionLink::kAudio] =
      CAVQosManager::CreateClientS(1, kQosChannel[QosSessionLink::kAudio], kQosChannel[QosSessionLink::kAudio],
                                   nullptr, 0, nullptr);
  if (!m_owned[0] || !m_owned[1]) {
    *error = "the manager made no send client";
    return false;
  }
  m_link = std::make_unique<QosSessionLink>(
      [this](int stream, uint8_t, const uint8_t* data, uint32_t length) {
        // The receiver only answers with QoS packets; either marker goes to the client.
        if (IAVQosClientS* client = m_clients[stream].load())
          client->WriteQosData(data, length, kQosChannel[stream], kQosChannel[stream]);
      },
      [this](int stream, bool up) {
        if (!up) Print(std::string(stream == QosSessionLink::kVideo ? "video" : "audio") + " session closed");
      });
  for (int s = 0; s < QosSessionLink::kStreams; ++s) {
    m_sinks[s] = std::make_unique<Sink>(m_link.get(), s, &m_clients[s]);
    m_owned[s]->SetCallback(m_sinks[s].get(), this);
  }
  if (!m_link->Connect(framework, m_options.host, m_options.port, m_options.transport, m_options.connectTimeoutMs,
                       error))
    return false;
  for (int s = 0; s < QosSessionLink::kStreams; ++s) m_clients[s].store(m_owned[s]);
  m_watchStop.store(false);
  m_watcher = std::thread([this] { Watch(); });
  return true;
}

uint32_t QosSender::MaxTemporalLayer() {
  auto* v1 = dynamic_cast<avqos_transfer::CAVQosClientSV1*>(m_clients[QosSessionLink::kVideo].load());
  return v1 ? v1->MaxTemporalLayer() : 0;
}

// The media sender's 10 ms step: the estimator runs, and what the client decided is
// printed; a line of figures once a second.
void QosSender::Watch() {
  auto* v1 = dynamic_cast<avqos_transfer::CAVQosClientSV1*>(m_clients[QosSessionLink::kVideo].load());
  if (v1 == nullptr) return;
  uint32_t temporal = v1->MaxTemporalLayer();
  uint32_t changes = m_encoderChanges.load();
  uint64_t bytesAtLine = 0;
  auto next = Clock::now();
  for (int tick = 1; !m_watchStop.load(); ++tick) {
    next += kTick;
    std::this_thread::sleep_until(next);
    v1->ProcessBwe();
    // New encoder layers set the temporal layers afresh: not a decision of the client.
    const uint32_t changesNow = m_encoderChanges.load();
    const uint32_t now = v1->MaxTemporalLayer();
    if (changesNow != changes) {
      changes = changesNow;
      temporal = now;
    } else if (now != temporal) {
      (now < temporal ? m_temporalDrops : m_temporalRestores).fetch_add(1);
      Print("temporal layers: " + std::to_string(temporal + 1) + " -> " + std::to_string(now + 1));
      temporal = now;
    }
    if (!m_encInfoAcked.load() && v1->EncInfoAcknowledged()) {
      m_encInfoAcked.store(true);
      Print("handshake: encoder information acknowledged");
    }
    if (tick % kTicksPerLine == 0) {
      int loss = 0, rtt = 0, jitter = 0;
      v1->GetNetState(&loss, &rtt, &jitter);
      const uint64_t bytes = m_bytesWritten.load();
      Print(std::to_string(tick / kTicksPerLine) + "s frames=" + std::to_string(m_framesWritten.load()) +
            " sourcekbps=" + std::to_string((bytes - bytesAtLine) * 8 / 1000) +
            " sendkbps=" + std::to_string(v1->GetSendRateKbps()) + " temporal=" + std::to_string(temporal + 1) +
            " loss=" + std::to_string(loss) + " rtt=" + std::to_string(rtt));
      bytesAtLine = bytes;
    }
  }
}

void QosSender::ReportLayers(const corvatest::LayeredVideoSource& source, bool restricted) {
  const VideoEncLayerParam layers = LayersOf(source);
  m_clients[QosSessionLink::kVideo].load()->ChangeVideoEncParam(&layers, restricted);
  m_encoderChanges.fetch_add(1);
  Print(Describe(layers));
}

bool QosSender::RunLayered(std::string* error) {
  IAVQosClientS* video = m_clients[QosSessionLink::kVideo].load();
  corvatest::LayeredVideoSource source;
  if (!source.Open(m_options.source) || (m_options.spatialLayers < 2 && !source.SetTopLayer(false))) {
    *error = "layered source: " + source.Error();
    return false;
  }
  ReportLayers(source, false);
  const int fps = source.GetOptions().fps;
  const auto frameTime = std::chrono::microseconds(1000000 / fps);
  std::vector<corvatest::LayerFrame> frames;
  const auto start = Clock::now();
  const uint32_t pictures = m_options.seconds * uint32_t(fps);
  for (uint32_t picture = 0; picture < pictures && !m_stop.load(); ++picture) {
    if (m_giveUpSpatial.exchange(false) && source.SpatialLayers() > 1) {
      if (!source.SetTopLayer(false)) {
        *error = "layered source: " + source.Error();
        return false;
      }
      // Restricted by the network, not by choice: the client probes for more.
      ReportLayers(source, true);
    }
    if (!source.Next(&frames)) {
      *error = "layered source: " + source.Error();
      return false;
    }
    for (const auto& frame : frames) {
      if (m_frame) m_frame(frame);
      video->WriteVideoSampleV1(nullptr, 0, frame.bytes.data(), uint32_t(frame.bytes.size()), frame.key,
                                uint8_t(frame.sid), uint8_t(frame.tid));
      m_framesWritten.fetch_add(1);
      m_bytesWritten.fetch_add(frame.bytes.size());
    }
    std::this_thread::sleep_until(start + frameTime * (picture + 1));
  }
  return true;
}

// An Annex-B file: one spatial and one temporal layer at its nominal size.
void QosSender::RunFile() {
  IAVQosClientS* video = m_clients[QosSessionLink::kVideo].load();
  VideoEncLayerParam layers;
  layers.snum = 1;
  layers.width[0] = m_options.source.width;
  layers.height[0] = m_options.source.height;
  layers.tlnum[0] = 1;
  layers.fr[0] = m_options.fileFps;
  layers.br[0][0] = m_options.source.topKbps * 1000;
  video->ChangeVideoEncParam(&layers, false);
  m_encoderChanges.fetch_add(1);
  Print(Describe(layers));
  const auto frameTime = std::chrono::microseconds(1000000 / (m_options.fileFps > 0 ? m_options.fileFps : 25));
  const auto start = Clock::now();
  for (size_t i = 0; i < m_options.file.size() && !m_stop.load(); ++i) {
    const AnnexBFrame& frame = m_options.file[i];
    if (m_frame) {
      corvatest::LayerFrame layer;
      layer.key = frame.key;
      layer.picture = uint32_t(i);
      layer.bytes = frame.bytes;
      m_frame(layer);
    }
    if (m_options.v0) {
      video->WriteVideoSample(frame.bytes.data(), uint32_t(frame.bytes.size()), frame.key);
    } else {
      video->WriteVideoSampleV1(nullptr, 0, frame.bytes.data(), uint32_t(frame.bytes.size()), frame.key, 0, 0);
    }
    m_framesWritten.fetch_add(1);
    m_bytesWritten.fetch_add(frame.bytes.size());
    std::this_thread::sleep_until(start + frameTime * (i + 1));
  }
}

void QosSender::RunAudio() {
  IAVQosClientS* audio = m_clients[QosSessionLink::kAudio].load();
  const auto start = Clock::now();
  for (uint32_t n = 0; n < m_options.audioFrames && !m_stop.load(); ++n) {
    std::this_thread::sleep_until(start + kAudioFrameTime * n);
    const std::vector<uint8_t> frame = V0LoopAudioFrame(n);
    audio->WriteAudioSample(frame.data(), uint32_t(frame.size()), 20);
    m_audioWritten.fetch_add(1);
  }
}

bool QosSender::Run(std::string* error) {
  if (m_clients[QosSessionLink::kVideo].load() == nullptr) {
    *error = "not open";
    return false;
  }
  std::thread audio([this] { RunAudio(); });
  bool ok = true;
  if (m_options.file.empty()) ok = RunLayered(error);
  else RunFile();
  audio.join();
  const auto drainEnd = Clock::now() + std::chrono::milliseconds(m_options.drainMs);
  while (!m_stop.load() && Clock::now() < drainEnd) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ok;
}

void QosSender::Close() {
  m_watchStop.store(true);
  if (m_watcher.joinable()) m_watcher.join();
  // No packet reaches a client once it is gone, and no client (or its tick) sends on a
  // closed link: the events stop, then the clients go, then the sessions.
  for (auto& client : m_clients) client.store(nullptr);
  if (m_link) m_link->StopEvents();
  for (auto& client : m_owned) {
    if (client) CAVQosManager::DestroyClientS(client);
    client = nullptr;
  }
  if (m_link) m_link->Close();
  m_link.reset();
  if (m_managerUp) CAVQosManager::Release();
  m_managerUp = false;
}

QosSendCounts QosSender::Counts() {
  QosSendCounts counts;
  counts.framesWritten = m_framesWritten.load();
  counts.audioWritten = m_audioWritten.load();
  counts.temporalDrops = m_temporalDrops.load();
  counts.temporalRestores = m_temporalRestores.load();
  counts.spatialRequests = m_spatialRequests.load();
  counts.probes = m_probes.load();
  counts.states = m_states.load();
  counts.encInfoAcked = m_encInfoAcked.load();
  counts.encoderChanges = m_encoderChanges.load();
  counts.bytesWritten = m_bytesWritten.load();
  return counts;
}

HRESULT QosSender::OnQosState(const QosState* state, uint32_t channelId, uint32_t) {
  if (state == nullptr) return S_OK;
  m_states.fetch_add(1);
  Print(std::string(channelId == kQosChannel[QosSessionLink::kAudio] ? "audio" : "video") +
        " state: " + DescribeState(*state));
  return S_OK;
}

void QosSender::OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) { Print("key frame requested"); }

void QosSender::OnVideoWndSizeV1(const void*, uint32_t count) {
  Print("handshake: window sizes reported (" + std::to_string(count) + ")");
}

bool QosSender::OnV1NetBitrate(int32_t kbps, int32_t probeSuccessCount) {
  m_probes.fetch_add(1);
  Print("probe: " + std::to_string(kbps) + " kbps available after " + std::to_string(probeSuccessCount) +
        " successful probes");
  return false;
}

// Under the send client's lock: the encoder thread does the work at its next picture.
void QosSender::OnV1BWOveruse() {
  m_spatialRequests.fetch_add(1);
  m_giveUpSpatial.store(true);
  Print("overuse: asked to give up a spatial layer");
}

}  // namespace qostool
