// Layered video through the second-generation relay over real UDP sockets on loopback:
// a V1 send client with the layered source, and behind one server wrapper of the QoS
// manager a small-window and a large-window V1 receiver, a relay receiver and a
// first-generation receiver. Real threads, the real clock and the manager's tick.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <condition_variable>
#include <deque>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "tests/avqostransfer/V1RelayTestKit.h"
#include "tests/support/LayeredVideoSource.h"
#include "tests/support/TempDir.h"

namespace v1relayloop_test {

using avqos_transfer::CAVQosClientRWrapper;
using avqos_transfer::CAVQosManager;
using avqos_transfer::CAVQosServerWrapper;

// The sender's plan for the source: half and full size, three temporal layers each.
VideoEncLayerParam TwoSpatialLayers(const corvatest::LayeredVideoSource& source) {
  VideoEncLayerParam layers;
  layers.snum = 2;
  for (int s = 0; s < 2; ++s) {
    layers.width[s] = source.GetOptions().width / (2 - s);
    layers.height[s] = source.GetOptions().height / (2 - s);
    layers.tlnum[s] = 3;
    layers.fr[s] = source.GetOptions().fps;
    for (int t = 0; t < 3; ++t) layers.br[s][t] = s == 0 ? 40000 : 130000;
  }
  return layers;
}

// A UDP socket on loopback with a thread that hands every datagram (and its sender's
// port) to a handler.
class UdpSocket {
 public:
  using Handler = std::function<void(uint16_t fromPort, const uint8_t* data, uint32_t length)>;
  UdpSocket() {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
      m_port = ntohs(addr.sin_port);
    }
  }
  ~UdpSocket() {
    Stop();
    if (m_fd >= 0) close(m_fd);
  }
  void Start(Handler handler) {
    m_handler = std::move(handler);
    m_thread = std::thread([this] { Run(); });
  }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  void SendTo(uint16_t port, const uint8_t* data, uint32_t length) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    peer.sin_port = htons(port);
    sendto(m_fd, data, length, 0, reinterpret_cast<sockaddr*>(&peer), sizeof(peer));
  }
  uint16_t port() const { return m_port; }

 private:
  void Run() {
    std::vector<uint8_t> buffer(65536);
    while (!m_stop) {
      pollfd fd{m_fd, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      sockaddr_in from{};
      socklen_t fromLength = sizeof(from);
      const ssize_t n =
          recvfrom(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n > 0) m_handler(ntohs(from.sin_port), buffer.data(), uint32_t(n));
    }
  }
  int m_fd = -1;
  uint16_t m_port = 0;
  Handler m_handler;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A party's sink: every packet to the relay's port.
class ToRelay final : public AVQosPacketSink {
 public:
  ToRelay(UdpSocket& socket, uint16_t relayPort) : m_socket(socket), m_relayPort(relayPort) {}
  HRESULT OnQosData(const uint8_t* p, uint32_t n, uint32_t, uint32_t) override {
    m_socket.SendTo(m_relayPort, p, n);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* p, uint32_t n, uint32_t, uint32_t) override {
    m_socket.SendTo(m_relayPort, p, n);
    return S_OK;
  }

 private:
  UdpSocket& m_socket;
  uint16_t m_relayPort;
};

// A bandwidth-limited path: packets leave one by one at the link rate after a queue of
// at most a second; what does not fit in it is dropped, as at a router.
class Bottleneck {
 public:
  Bottleneck(UdpSocket& socket, uint16_t port, uint32_t bitsPerSecond)
      : m_socket(socket), m_port(port), m_rate(bitsPerSecond), m_thread([this] { Run(); }) {}
  ~Bottleneck() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  void Send(const uint8_t* p, uint32_t n) {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto now = Clock::now();
    if (m_free < now) m_free = now;
    if (m_free - now > std::chrono::seconds(1)) return;
    m_free += std::chrono::microseconds(uint64_t(n) * 8 * 1000000 / m_rate);
    m_queue.push_back({m_free, std::vector<uint8_t>(p, p + n)});
    m_wake.notify_all();
  }

 private:
  using Clock = std::chrono::steady_clock;
  void Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_stop) {
      if (m_queue.empty()) {
        m_wake.wait(hold);
        continue;
      }
      if (m_wake.wait_until(hold, m_queue.front().first) != std::cv_status::timeout) continue;
      std::vector<uint8_t> packet = std::move(m_queue.front().second);
      m_queue.pop_front();
      hold.unlock();
      m_socket.SendTo(m_port, packet.data(), uint32_t(packet.size()));
      hold.lock();
    }
  }
  UdpSocket& m_socket;
  const uint16_t m_port;
  const uint32_t m_rate;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::pair<Clock::time_point, std::vector<uint8_t>>> m_queue;
  Clock::time_point m_free{};
  bool m_stop = false;
  std::thread m_thread;
};

// The relay's sink: each packet to the port of the session it names, or into the
// bottleneck of that session's path.
class ToParties final : public AVQosPacketSink {
 public:
  ToParties(UdpSocket& socket, std::map<uint32_t, uint16_t> ports, std::map<uint32_t, Bottleneck*> limited)
      : m_socket(socket), m_ports(std::move(ports)), m_limited(std::move(limited)) {}
  HRESULT OnQosData(const uint8_t* p, uint32_t n, uint32_t, uint32_t sessionId) override { return Send(p, n, sessionId); }
  HRESULT OnDataUnit(int32_t, const uint8_t* p, uint32_t n, uint32_t, uint32_t sessionId) override {
    return Send(p, n, sessionId);
  }

 private:
  HRESULT Send(const uint8_t* p, uint32_t n, uint32_t sessionId) {
    auto limited = m_limited.find(sessionId);
    if (limited != m_limited.end()) {
      limited->second->Send(p, n);
      return S_OK;
    }
    auto it = m_ports.find(sessionId);
    if (it != m_ports.end()) m_socket.SendTo(it->second, p, n);
    return S_OK;
  }
  UdpSocket& m_socket;
  const std::map<uint32_t, uint16_t> m_ports;
  const std::map<uint32_t, Bottleneck*> m_limited;
};

class Frames final : public IAVQosSampleCallback {
 public:
  void OnAudioSample(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_frames.emplace_back(data, data + length);
  }
  std::vector<std::vector<uint8_t>> Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frames;
  }

 private:
  std::mutex m_lock;
  std::vector<std::vector<uint8_t>> m_frames;
};

class NoEvents final : public IAVQosClientSCallback {
 public:
  HRESULT OnQosState(const QosState*, uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  HRESULT OnTransportFeedback(const uint8_t*, uint32_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoWndSizeV1(const void*, uint32_t) override {}
  bool OnV1NetBitrate(int32_t, int32_t) override { return false; }
  void OnV1BWOveruse() override {}
};

constexpr uint32_t kSender = 1;

// A party behind the relay: a V1 or first-generation client, or a downstream relay.
struct Party {
  uint32_t channel = 0;
  int32_t protocol = 1;  // 1: second generation, 0: first
  // The window the client tells before the start; none when 0.
  uint16_t windowWidth = 0;
  uint16_t windowHeight = 0;
  // The relay's path to the party goes through a bottleneck of this rate; none when 0.
  uint32_t pathBitsPerSecond = 0;
  // A downstream relay: no client; the datagrams reaching its port go here.
  std::function<void(const uint8_t* data, uint32_t length)> downstream;
};

Party ClientParty(uint32_t channel, int32_t protocol, uint16_t width = 0, uint16_t height = 0,
                  uint32_t pathBitsPerSecond = 0) {
  Party party;
  party.channel = channel;
  party.protocol = protocol;
  party.windowWidth = width;
  party.windowHeight = height;
  party.pathBitsPerSecond = pathBitsPerSecond;
  return party;
}

Party DownstreamRelay(uint32_t channel, std::function<void(const uint8_t* data, uint32_t length)> downstream) {
  Party party;
  party.channel = channel;
  party.downstream = std::move(downstream);
  return party;
}

// A relay (the manager's server wrapper), the V1 sender (channel kSender) and the
// parties, each on a UDP socket of its own on loopback: every party sends to the relay,
// the relay to each party's port, through its bottleneck when it has one. Stop (or the
// destructor) stops the sockets, then destroys the clients, the relay and the manager;
// the frames the clients got and the home folder stay.
class RelayLoop {
 public:
  explicit RelayLoop(std::vector<Party> parties) {
    setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
    m_ok = CAVQosManager::Init(nullptr, nullptr, 1) == 1;
    m_managerUp = m_ok;
    if (!m_ok) return;
    std::map<uint32_t, uint16_t> ports = {{kSender, m_senderSocket.port()}};
    std::map<uint32_t, Bottleneck*> limited;
    for (const Party& party : parties) {
      auto& socket = m_sockets[party.channel] = std::make_unique<UdpSocket>();
      ports[party.channel] = socket->port();
      if (party.pathBitsPerSecond != 0) {
        m_bottlenecks.push_back(
            std::make_unique<Bottleneck>(m_relaySocket, socket->port(), party.pathBitsPerSecond));
        limited[party.channel] = m_bottlenecks.back().get();
      }
    }
    m_ok = m_relaySocket.port() != 0;
    for (const auto& [channel, port] : ports) {
      m_ok = m_ok && port != 0;
      m_channelOfPort[port] = channel;
    }
    m_relaySink = std::make_unique<ToParties>(m_relaySocket, ports, limited);
    m_senderSink = std::make_unique<ToRelay>(m_senderSocket, m_relaySocket.port());
    for (const Party& party : parties)
      m_sinks[party.channel] = std::make_unique<ToRelay>(*m_sockets[party.channel], m_relaySocket.port());

    m_relay = CAVQosManager::CreateServer(2);
    m_relay->SetCallback(m_relaySink.get(), nullptr);
    for (const Party& party : parties)
      m_relay->AddReceiver(party.channel, party.channel, party.protocol, party.downstream ? 1 : 0);
    m_sender = CAVQosManager::CreateClientS(2, kSender, kSender, nullptr, 1, nullptr);
    for (const Party& party : parties) {
      if (party.downstream) continue;
      m_frames[party.channel] = std::make_unique<Frames>();
      m_clients[party.channel] = CAVQosManager::CreateClientR(2, party.channel, party.channel,
                                                              m_sinks[party.channel].get(), nullptr, party.protocol);
    }
    m_ok = m_ok && m_relay && m_sender;
    if (m_sender) m_sender->SetCallback(m_senderSink.get(), &m_events);
    for (const auto& [channel, client] : m_clients) {
      m_ok = m_ok && client;
      if (client) client->SetCallback(m_sinks[channel].get(), m_frames[channel].get());
    }
    for (const Party& party : parties) {
      CAVQosClientRWrapper* client = Client(party.channel);
      if (client && party.windowWidth != 0) client->SetVideoWndSize(party.windowWidth, party.windowHeight);
    }
    if (!m_ok) return;

    m_relaySocket.Start([this](uint16_t from, const uint8_t* data, uint32_t length) {
      auto it = m_channelOfPort.find(from);
      if (it != m_channelOfPort.end()) m_relay->WriteDataUnit(data, length, it->second, it->second);
    });
    m_senderSocket.Start(
        [this](uint16_t, const uint8_t* d, uint32_t n) { m_sender->WriteQosData(d, n, kSender, kSender); });
    for (const Party& party : parties) {
      if (party.downstream) {
        m_sockets[party.channel]->Start(
            [downstream = party.downstream](uint16_t, const uint8_t* d, uint32_t n) { downstream(d, n); });
      } else {
        CAVQosClientRWrapper* client = Client(party.channel);
        m_sockets[party.channel]->Start([client](uint16_t, const uint8_t* d, uint32_t n) { client->WriteDataUnit(d, n); });
      }
    }
  }
  ~RelayLoop() { Stop(); }
  RelayLoop(const RelayLoop&) = delete;
  RelayLoop& operator=(const RelayLoop&) = delete;

  bool Ok() const { return m_ok; }
  IAVQosClientS* Sender() { return m_sender; }
  CAVQosClientRWrapper* Client(uint32_t channel) {
    auto it = m_clients.find(channel);
    return it == m_clients.end() ? nullptr : it->second;
  }
  Frames& FramesOf(uint32_t channel) { return *m_frames.at(channel); }
  const testsupport::TempDir& Home() const { return m_home; }

  void Stop() {
    m_relaySocket.Stop();
    m_senderSocket.Stop();
    for (auto& entry : m_sockets) entry.second->Stop();
    for (auto& entry : m_clients) {
      if (entry.second) CAVQosManager::DestroyClientR(entry.second);
    }
    m_clients.clear();
    if (m_sender) CAVQosManager::DestroyClientS(m_sender);
    m_sender = nullptr;
    if (m_relay) CAVQosManager::DestroyServer(m_relay);
    m_relay = nullptr;
    if (m_managerUp) CAVQosManager::Release();
    m_managerUp = false;
    // The relay is gone: nothing sends into the bottlenecks any more.
    m_bottlenecks.clear();
    unsetenv("CORVALINK_HOME");
  }

 private:
  testsupport::TempDir m_home;
  bool m_ok = false;
  bool m_managerUp = false;
  UdpSocket m_relaySocket, m_senderSocket;
  std::map<uint32_t, std::unique_ptr<UdpSocket>> m_sockets;
  std::map<uint16_t, uint32_t> m_channelOfPort;
  std::vector<std::unique_ptr<Bottleneck>> m_bottlenecks;
  std::unique_ptr<ToParties> m_relaySink;
  std::unique_ptr<ToRelay> m_senderSink;
  std::map<uint32_t, std::unique_ptr<ToRelay>> m_sinks;
  std::map<uint32_t, std::unique_ptr<Frames>> m_frames;
  NoEvents m_events;
  CAVQosServerWrapper* m_relay = nullptr;
  IAVQosClientS* m_sender = nullptr;
  std::map<uint32_t, CAVQosClientRWrapper*> m_clients;
};

// Sends the layered source's pictures at 30 fps, at most `pictures` of them, noting the
// spatial layer of each frame. `before` runs ahead of each picture; false ends the run.
// Returns the source's error, empty when none.
std::string SendLayeredVideo(IAVQosClientS* sender, int pictures, const std::function<bool(int picture)>& before,
                             std::map<std::vector<uint8_t>, int>* sidOf) {
  corvatest::LayeredVideoSource source;
  if (!source.Open({})) return source.Error();
  VideoEncLayerParam layers = TwoSpatialLayers(source);
  sender->ChangeVideoEncParam(&layers, false);
  std::vector<corvatest::LayerFrame> frames;
  const auto start = std::chrono::steady_clock::now();
  for (int picture = 0; picture < pictures && before(picture); ++picture) {
    if (!source.Next(&frames)) return "encoding failed";
    for (const auto& frame : frames) {
      (*sidOf)[frame.bytes] = frame.sid;
      sender->WriteVideoSampleV1(nullptr, 0, frame.bytes.data(), uint32_t(frame.bytes.size()), frame.key,
                                 uint8_t(frame.sid), uint8_t(frame.tid));
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(33 * (picture + 1)));
  }
  return "";
}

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

constexpr uint32_t kSmall = 2, kLarge = 3, kRelayDown = 4, kOld = 5;

TEST(V1RelayLoopTest, EachReceiverGetsTheLayersItsWindowAndKindAllowOverUdp) {
  // The downstream relay: what reaches it, by spatial layer, and the encoder information.
  v1relaytest::Wire downWire;
  std::mutex downLock;
  avqos_transfer::CAVQosMsgParser downReader;
  downReader.SetMsgProcessor(&downWire);
  RelayLoop loop({ClientParty(kSmall, 1, 176, 144), ClientParty(kLarge, 1, 352, 288),
                  DownstreamRelay(kRelayDown,
                                  [&](const uint8_t* d, uint32_t n) {
                                    std::lock_guard<std::mutex> hold(downLock);
                                    downReader.Parse(d, n, kRelayDown, kRelayDown);
                                  }),
                  ClientParty(kOld, 0)});
  ASSERT_TRUE(loop.Ok());

  std::map<std::vector<uint8_t>, int> sidOf;
  const std::string sourceError = SendLayeredVideo(
      loop.Sender(), 210,
      [&](int picture) {
        // The first-generation client tells its window once; the wrapper only learns the
        // stream's generation (and makes a relay to tell) from the first packets. Until
        // then it gets the top layer; its small window moves it to the base layer.
        if (picture == 10) loop.Client(kOld)->SetVideoWndSize(176, 144);
        return true;
      },
      &sidOf);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  loop.Stop();
  ASSERT_TRUE(sourceError.empty()) << sourceError;

  auto bySid = [&](const std::vector<std::vector<uint8_t>>& frames, int* unknown) {
    std::map<int, size_t> counts;
    for (const auto& f : frames) {
      auto it = sidOf.find(f);
      if (it == sidOf.end()) {
        ++*unknown;
      } else {
        ++counts[it->second];
      }
    }
    return counts;
  };
  int unknown = 0;
  const auto smallList = loop.FramesOf(kSmall).Take();
  const auto smallCounts = bySid(smallList, &unknown);
  const auto largeCounts = bySid(loop.FramesOf(kLarge).Take(), &unknown);
  const auto oldList = loop.FramesOf(kOld).Take();
  const auto oldCounts = bySid(oldList, &unknown);
  EXPECT_EQ(unknown, 0) << "every delivered frame is a source frame";
  ::testing::Test::RecordProperty("small", std::to_string(smallCounts.count(0) ? smallCounts.at(0) : 0));
  ::testing::Test::RecordProperty("large", std::to_string(largeCounts.count(1) ? largeCounts.at(1) : 0));
  EXPECT_GT(smallCounts.count(0) ? smallCounts.at(0) : 0u, 30u);
  // Until its window settles (2 s) the relay gives a new receiver the top layer.
  bool switched = false;
  int topAfterSwitch = 0;
  for (const auto& f : smallList) {
    const int sid = sidOf.count(f) ? sidOf.at(f) : -1;
    switched = switched || sid == 0;
    topAfterSwitch += switched && sid == 1;
  }
  EXPECT_EQ(topAfterSwitch, 0) << "the small window gets the base layer only";
  EXPECT_GT(largeCounts.count(1) ? largeCounts.at(1) : 0u, 30u) << "the large window gets the top layer";
  // The first-generation receiver moves from the top layer's sub-sender to the base
  // layer's and goes on receiving there.
  size_t oldTopAfterMove = 0;
  bool oldMoved = false;
  for (const auto& f : oldList) {
    const int sid = sidOf.count(f) ? sidOf.at(f) : -1;
    oldMoved = oldMoved || sid == 0;
    oldTopAfterMove += oldMoved && sid == 1;
  }
  EXPECT_GT(oldCounts.count(1) ? oldCounts.at(1) : 0u, 30u) << "the first-generation receiver before its move";
  EXPECT_GT(oldCounts.count(0) ? oldCounts.at(0) : 0u, 50u) << "the first-generation receiver after its move";
  EXPECT_EQ(oldTopAfterMove, 0u);

  {
    std::lock_guard<std::mutex> hold(downLock);
    std::set<int> sids;
    for (const auto& m : downWire.media) sids.insert(m.sid);
    EXPECT_EQ(sids, (std::set<int>{0, 1})) << "the relay receiver gets every layer";
    ASSERT_FALSE(downWire.encInfos.empty());
    EXPECT_EQ(downWire.encInfos.back().second[5], 2) << "and the encoder information";
  }

  // Each spatial layer is a stream of its own: both parts decode without a word.
  for (int sid : {0, 1}) {
    std::vector<uint8_t> stream;
    for (const auto& f : oldList) {
      if (sidOf.count(f) && sidOf.at(f) == sid) stream.insert(stream.end(), f.begin(), f.end());
    }
    const std::string path = loop.Home() / ("old-" + std::to_string(sid) + ".h264");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    EXPECT_EQ(FfmpegErrorsOf(path), "") << "spatial layer " << sid;
  }
}

// Two large windows, one of them behind a 200 kbit/s bottleneck that its layer (about
// 400 kbit/s) does not fit through. The queue's delay trips that receiver's estimator:
// its item drops temporal layers, then the spatial one; the clean path keeps its layer.
// Random loss alone would not do it: the estimator's loss check reads the loss left
// after repair, and its byte-ratio check needs an RTT above 100 ms.
TEST(V1RelayLoopTest, AReceiverBehindABottleneckDropsLayersWhileAnotherKeepsThem) {
  constexpr uint32_t kClean = 3, kLimited = 6;
  RelayLoop loop({ClientParty(kClean, 1, 352, 288), ClientParty(kLimited, 1, 352, 288, 200000)});
  ASSERT_TRUE(loop.Ok());
  Frames& cleanFrames = loop.FramesOf(kClean);
  Frames& limitedFrames = loop.FramesOf(kLimited);

  std::map<std::vector<uint8_t>, int> sidOf;
  auto baseFramesOf = [&](Frames& frames) {
    size_t n = 0;
    for (const auto& f : frames.Take()) n += sidOf.count(f) != 0 && sidOf.at(f) == 0;
    return n;
  };
  // At most 20 s: over-use twice, 400 ms apart, then the next key frame (every 2 s).
  const std::string sourceError = SendLayeredVideo(
      loop.Sender(), 600,
      [&](int picture) { return picture < 150 || picture % 15 != 0 || baseFramesOf(limitedFrames) <= 30; }, &sidOf);
  loop.Stop();
  ASSERT_TRUE(sourceError.empty()) << sourceError;

  auto counts = [&](const std::vector<std::vector<uint8_t>>& list) {
    std::map<int, size_t> bySid;
    for (const auto& f : list) ++bySid[sidOf.count(f) ? sidOf.at(f) : -1];
    return bySid;
  };
  const auto limitedList = limitedFrames.Take();
  const auto cleanCounts = counts(cleanFrames.Take());
  const auto limitedCounts = counts(limitedList);
  EXPECT_EQ(cleanCounts.count(-1) + limitedCounts.count(-1), 0u) << "every delivered frame is a source frame";
  EXPECT_GT(cleanCounts.count(1) ? cleanCounts.at(1) : 0u, 100u) << "the clean path gets the top layer";
  EXPECT_EQ(cleanCounts.count(0), 0u) << "and keeps it";
  EXPECT_GT(limitedCounts.count(0) ? limitedCounts.at(0) : 0u, 30u) << "the limited path drops to the base layer";
  ASSERT_FALSE(limitedList.empty());
  EXPECT_EQ(sidOf.count(limitedList.back()) ? sidOf.at(limitedList.back()) : -1, 0) << "and stays there";
}

}  // namespace v1relayloop_test
