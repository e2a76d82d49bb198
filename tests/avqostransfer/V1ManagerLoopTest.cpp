// Layered video end to end through the QoS manager, on real threads and the real clock:
// an encoder thread writes the layered source into the V1 send client, a lossy,
// delaying and reordering link in each direction carries the packets on a thread of
// its own, the receive wrapper rebuilds the frames, and the manager's tick drives the
// receiver. The link is either in-process or real UDP sockets on loopback through the
// impairment relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/avqostransfer/v1clientr.h"
#include "Sonvix/avqostransfer/v1clients.h"
#include "base/WClock.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/LayeredVideoSource.h"
#include "tests/support/TempDir.h"

namespace {

using avqos_transfer::CAVQosClientRWrapper;
using avqos_transfer::CAVQosManager;
using LoopClock = std::chrono::steady_clock;

constexpr uint32_t kLoopCh = 11;
constexpr uint32_t kLoopSess = 12;

using PacketDeliver = std::function<void(std::vector<uint8_t>&)>;

// One direction of the path as the clients see it.
class PacketLink {
 public:
  virtual ~PacketLink() = default;
  virtual void Send(const uint8_t* data, uint32_t length) = 0;
  // No delivery after this returns.
  virtual void Stop() = 0;
};

// One direction of the path: random loss, a base delay and a random extra delay that
// reorders packets, delivered on the link's own thread.
class ImpairedLink final : public PacketLink {
 public:
  ImpairedLink(double loss, int delayMs, int jitterMs, uint32_t seed, std::function<void(std::vector<uint8_t>&)> deliver)
      : m_loss(loss), m_delayMs(delayMs), m_jitterMs(jitterMs), m_random(seed), m_deliver(std::move(deliver)) {
    m_thread = std::thread([this] { Run(); });
  }
  ~ImpairedLink() override { Stop(); }
  void Send(const uint8_t* data, uint32_t length) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_sent;
    if (std::uniform_real_distribution<double>(0, 1)(m_random) < m_loss) return;
    const int delay = m_delayMs + std::uniform_int_distribution<int>(0, m_jitterMs)(m_random);
    m_queue.emplace(LoopClock::now() + std::chrono::milliseconds(delay), std::vector<uint8_t>(data, data + length));
    m_wake.notify_one();
  }
  void Stop() override {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      if (m_stop) return;
      m_stop = true;
      m_wake.notify_one();
    }
    m_thread.join();
  }
  int Sent() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_sent;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
      if (m_queue.empty()) {
        m_wake.wait_for(lock, std::chrono::milliseconds(50));
        continue;
      }
      auto first = m_queue.begin();
      if (first->first > LoopClock::now()) {
        m_wake.wait_until(lock, first->first);
        continue;
      }
      std::vector<uint8_t> packet = std::move(first->second);
      m_queue.erase(first);
      lock.unlock();
      m_deliver(packet);
      lock.lock();
    }
  }

  const double m_loss;
  const int m_delayMs;
  const int m_jitterMs;
  std::mt19937 m_random;
  std::function<void(std::vector<uint8_t>&)> m_deliver;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::multimap<LoopClock::time_point, std::vector<uint8_t>> m_queue;
  bool m_stop = false;
  int m_sent = 0;
  std::thread m_thread;
};

// One end of a UDP path on loopback: sends to a fixed port (the relay) or, without one,
// back to whoever sent last; a thread of its own delivers what arrives.
class UdpEnd final : public PacketLink {
 public:
  explicit UdpEnd(PacketDeliver deliver) : m_deliver(std::move(deliver)) {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~UdpEnd() override {
    Stop();
    if (m_fd >= 0) close(m_fd);
  }
  uint16_t port() const { return m_port; }
  void SendTo(uint16_t port) {
    std::lock_guard<std::mutex> guard(m_peerLock);
    m_peer.sin_family = AF_INET;
    m_peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_peer.sin_port = htons(port);
  }
  void Send(const uint8_t* data, uint32_t length) override {
    sockaddr_in peer;
    {
      std::lock_guard<std::mutex> guard(m_peerLock);
      peer = m_peer;
    }
    if (peer.sin_port == 0) return;  // nothing heard yet: like a loss, the sender repeats
    sendto(m_fd, data, length, 0, reinterpret_cast<sockaddr*>(&peer), sizeof(peer));
  }
  void Stop() override {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  void Run() {
    std::vector<uint8_t> buffer(65536);
    while (!m_stop) {
      pollfd fd{m_fd, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      sockaddr_in from{};
      socklen_t fromLength = sizeof(from);
      const ssize_t n = recvfrom(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n <= 0) continue;
      {
        std::lock_guard<std::mutex> guard(m_peerLock);
        if (m_peer.sin_port == 0) m_peer = from;
      }
      std::vector<uint8_t> packet(buffer.begin(), buffer.begin() + n);
      m_deliver(packet);
    }
  }

  PacketDeliver m_deliver;
  int m_fd = -1;
  uint16_t m_port = 0;
  std::mutex m_peerLock;
  sockaddr_in m_peer{};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// What a media sender or receiver does with the packets of its client: straight onto
// the link (no pacing); the sender reports its media and probe packets as sent.
class QosLinkSink final : public AVQosPacketSink {
 public:
  PacketLink* link = nullptr;
  IAVQosClientS* sender = nullptr;
  std::atomic<int> temporalSvc{-1};

  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    link->Send(packet, length);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    if (sender != nullptr && length >= 4 && (packet[0] == 0x05 || packet[0] == 0x35)) {
      const uint16_t seq = static_cast<uint16_t>(packet[2] | (packet[3] << 8));
      sender->OnPacketSent(packet[0] == 0x05 ? MediaSenderPacketBuffer::kMediaSegment : MediaSenderPacketBuffer::kProbe,
                           WBASELIB::WGetTickCount(), length, seq);
    }
    link->Send(packet, length);
    return S_OK;
  }
  void OnTemporalSvcChanged(int32_t flag) override { temporalSvc = flag; }
};

class FrameCollector final : public IAVQosSampleCallback {
 public:
  std::vector<std::vector<uint8_t>> frames;  // under the wrapper's lock
  void OnAudioSample(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override {
    frames.emplace_back(data, data + length);
  }
};

class SenderEvents final : public IAVQosClientSCallback {
 public:
  std::atomic<int> keyRequests{0};
  std::atomic<int> windowReports{0};
  HRESULT OnQosState(const QosState*, uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  HRESULT OnTransportFeedback(const uint8_t*, uint32_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) override { ++keyRequests; }
  void OnVideoWndSizeV1(const void*, uint32_t) override { ++windowReports; }
  bool OnV1NetBitrate(int32_t, int32_t) override { return false; }
  void OnV1BWOveruse() override {}
};

std::string FfmpegErrorsOf(const std::string& path) {
  const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f null - 2>&1";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe)) text += buffer;
    if (pclose(pipe) != 0) text += "(exit status not 0)";
  } else {
    text = "ffmpeg did not start";
  }
  return text;
}

// Builds the forward (to the receiver) and backward (to the sender) links.
using LinkMaker = std::function<std::pair<std::unique_ptr<PacketLink>, std::unique_ptr<PacketLink>>(
    PacketDeliver toReceiver, PacketDeliver toSender)>;

void RunLayeredLoop(const LinkMaker& makeLinks) {
  testsupport::TempDir home;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  ASSERT_EQ(CAVQosManager::Init(nullptr, nullptr, 1), 1);

  QosLinkSink senderSink, receiverSink;
  FrameCollector collected;
  SenderEvents events;
  // The links first: the tick may drive the receiver as soon as it exists.
  IAVQosClientS* sender = nullptr;
  CAVQosClientRWrapper* receiver = nullptr;
  // Published to the link threads through atomics: a packet crossing a socket gives no
  // ordering of its own.
  std::atomic<CAVQosClientRWrapper*> receiverLive{nullptr};
  std::atomic<IAVQosClientS*> senderLive{nullptr};
  auto links = makeLinks(
      [&](std::vector<uint8_t>& p) {
        if (auto* r = receiverLive.load()) r->WriteDataUnit(p.data(), static_cast<uint32_t>(p.size()));
      },
      [&](std::vector<uint8_t>& p) {
        if (auto* s = senderLive.load()) s->WriteQosData(p.data(), static_cast<uint32_t>(p.size()), kLoopCh, kLoopSess);
      });
  ASSERT_TRUE(links.first && links.second);
  PacketLink& forward = *links.first;
  PacketLink& backward = *links.second;
  senderSink.link = &forward;
  receiverSink.link = &backward;
  sender = CAVQosManager::CreateClientS(2, kLoopCh, kLoopSess, nullptr, 1, nullptr);
  senderSink.sender = sender;
  receiver = CAVQosManager::CreateClientR(2, kLoopCh, kLoopSess, &receiverSink, nullptr, 1);
  // Before the links go, whatever way the test ends: no tick or packet after this.
  struct Teardown {
    IAVQosClientS*& sender;
    CAVQosClientRWrapper*& receiver;
    ~Teardown() {
      CAVQosManager::DestroyClientR(receiver);
      CAVQosManager::DestroyClientS(sender);
      CAVQosManager::Release();
      unsetenv("CORVALINK_HOME");
    }
  } teardown{sender, receiver};
  sender->SetCallback(&senderSink, &events);
  receiver->SetCallback(&receiverSink, &collected);
  receiver->SetVideoWndSize(176, 144);
  senderLive = sender;
  receiverLive = receiver;

  // The encoder thread: one spatial layer of the layered source (the receiver takes one
  // layer at a time) with its three temporal layers, at its own pace.
  std::set<std::vector<uint8_t>> written;
  int writtenCount = 0;
  std::string sourceError;
  std::thread encoder([&] {
    corvatest::LayeredVideoSource source;
    if (!source.Open({}) || !source.SetTopLayer(false)) {
      sourceError = source.Error();
      return;
    }
    VideoEncLayerParam layers;
    layers.snum = 1;
    layers.width[0] = source.GetOptions().width / 2;
    layers.height[0] = source.GetOptions().height / 2;
    layers.tlnum[0] = 3;
    layers.fr[0] = source.GetOptions().fps;
    layers.br[0][0] = 60000;
    layers.br[0][1] = 30000;
    layers.br[0][2] = 30000;
    sender->ChangeVideoEncParam(&layers, false);
    std::vector<corvatest::LayerFrame> frames;
    const auto start = LoopClock::now();
    for (int picture = 0; picture < 180; ++picture) {
      if (!source.Next(&frames)) {
        sourceError = "encoding failed";
        return;
      }
      for (const auto& frame : frames) {
        written.insert(frame.bytes);
        ++writtenCount;
        sender->WriteVideoSampleV1(nullptr, 0, frame.bytes.data(), static_cast<uint32_t>(frame.bytes.size()),
                                   frame.key, static_cast<uint8_t>(frame.sid), static_cast<uint8_t>(frame.tid));
      }
      std::this_thread::sleep_until(start + std::chrono::milliseconds(33 * (picture + 1)));
    }
  });
  encoder.join();
  // Let the last repairs arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  forward.Stop();
  backward.Stop();
  ASSERT_TRUE(sourceError.empty()) << sourceError;

  auto* v1sender = dynamic_cast<avqos_transfer::CAVQosClientSV1*>(sender);
  ASSERT_NE(v1sender, nullptr);
  EXPECT_TRUE(v1sender->EncInfoAcknowledged()) << "encoder-information handshake";
  int mismatched = 0;
  std::vector<uint8_t> annexB;
  bool windowAcked = false;
  size_t delivered = 0;
  receiver->Inspect([&](avqos_transfer::CAVQosClientRBase* inner) {
    auto* v1 = dynamic_cast<avqos_transfer::CAVQosClientRV1*>(inner);
    windowAcked = v1 != nullptr && v1->WndInfoAcknowledged();
  });
  EXPECT_TRUE(windowAcked) << "window-size handshake";
  CAVQosManager::DestroyClientR(receiver);  // no tick after this
  receiver = nullptr;
  delivered = collected.frames.size();
  for (const auto& frame : collected.frames) {
    if (written.count(frame) == 0) ++mismatched;
    annexB.insert(annexB.end(), frame.begin(), frame.end());
  }
  EXPECT_EQ(mismatched, 0) << "every delivered frame is one that was written";
  // Frames the client let through (over-use may drop the top temporal layer at the sender);
  // a frame whose repair came too late waits, with those after it, for the next key frame.
  const uint32_t sent = v1sender->FramesWritten();
  EXPECT_GE(delivered * 2, sent * 1u) << delivered << " of " << sent << " sent, " << writtenCount << " written";
  ::testing::Test::RecordProperty("delivered", std::to_string(delivered) + "/" + std::to_string(sent));
  EXPECT_GT(events.windowReports.load(), 0);
  EXPECT_EQ(receiverSink.temporalSvc.load(), 1) << "the receiver saw three temporal layers";

  const std::string path = home / "base.h264";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(annexB.data()),
                                               static_cast<std::streamsize>(annexB.size()));
  EXPECT_EQ(FfmpegErrorsOf(path), "");
}

TEST(V1ManagerLoopTest, LayeredVideoThroughLossDelayAndReorderArrivesUnchanged) {
  RunLayeredLoop([](PacketDeliver toReceiver, PacketDeliver toSender) {
    return std::make_pair(std::unique_ptr<PacketLink>(new ImpairedLink(0.05, 30, 20, 5, std::move(toReceiver))),
                          std::unique_ptr<PacketLink>(new ImpairedLink(0.05, 30, 20, 6, std::move(toSender))));
  });
}

// The same over real UDP sockets: the sender's end talks to the relay, the relay to the
// receiver's end, which answers whoever sent (the relay) — 5 % loss, 30 ms delay and
// reordering each way.
TEST(V1ManagerLoopTest, LayeredVideoOverUdpThroughTheImpairmentRelayArrivesUnchanged) {
  std::unique_ptr<testsupport::ImpairmentRelay> relay;
  RunLayeredLoop([&relay](PacketDeliver toReceiver, PacketDeliver toSender) {
    auto receiverEnd = std::make_unique<UdpEnd>(std::move(toReceiver));
    auto senderEnd = std::make_unique<UdpEnd>(std::move(toSender));
    testsupport::ImpairmentConfig config;
    config.loss = 0.05;
    config.delayMs = 30;
    config.reorder = 0.05;
    config.reorderMs = 20;
    config.seed = 7;
    config.lifetimeMs = 60000;
    relay = std::make_unique<testsupport::ImpairmentRelay>(testsupport::ImpairmentRelay::Proto::Udp,
                                                           receiverEnd->port(), config);
    if (receiverEnd->port() == 0 || senderEnd->port() == 0 || !relay->Start()) return std::make_pair(
        std::unique_ptr<PacketLink>(), std::unique_ptr<PacketLink>());
    senderEnd->SendTo(relay->port());
    // Packets to the receiver leave from the sender's end and come in at the receiver's.
    // Sends go out of the end that the clients' sinks hold: forward = sender's end.
    return std::make_pair(std::unique_ptr<PacketLink>(std::move(senderEnd)),
                          std::unique_ptr<PacketLink>(std::move(receiverEnd)));
  });
  ASSERT_NE(relay, nullptr);
  EXPECT_GT(relay->toTarget().dropped, 0u) << "the relay impaired the path";
  EXPECT_GT(relay->toTarget().reordered, 0u);
  EXPECT_GT(relay->toClient().forwarded, 0u) << "feedback came back through the relay";
}

}  // namespace
