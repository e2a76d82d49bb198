// A first-generation video stream under the send-side congestion controller across a
// real kernel bottleneck: two network namespaces joined by a veth pair, tbf on the
// sending side's end. The send client runs on a UDP session of the project's session
// manager, fed by an encoder stand-in at the controller's target; its data units pass
// the media sender's byte-window pacer and are reported to AddPacket as they go out.
// The receive client on the other side returns transport-wide feedback and State
// reports. Real time: it ends itself within 45 s, about 12 s when the target settles.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/avqostransfer/CParamConfig.h"
#include "Sonvix/congestionController/JWSendSideCongestionController.h"
#include "Sonvix/congestionController/TransportFeedback.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/SessionEventPump.h"
#include "tests/support/TbfBottleneck.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tools/qostool/V0LoopStream.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint16_t kBottleneckApp = 650;
constexpr uint16_t kBottleneckPort = 30650;
constexpr int kEncoderFps = 25;
constexpr int kKeyFrameEvery = 50;
// The encoder's range as the media sender hands it on: (minimum, 10 Mbit/s, 10 Mbit/s).
constexpr int32_t kEncoderMinBps = 50000;
constexpr int32_t kBweCeilingBps = 10000000;
constexpr uint32_t kSettledLowBps = 600000;
constexpr uint32_t kSettledHighBps = 1100000;
constexpr uint32_t kLoweredBelowBps = 550000;
constexpr auto kSettleWithin = std::chrono::seconds(30);
// In range this long without a report outside it counts as settled.
constexpr auto kSettledFor = std::chrono::seconds(5);
constexpr auto kLowerWithin = std::chrono::seconds(5);
constexpr auto kWholeTestWithin = std::chrono::seconds(45);

using Bottleneck = testsupport::TbfBottleneck;

// One UDP session from a client-mode manager in the sending namespace to a server-mode
// one in the receiving namespace. Each manager starts inside its namespace, so its
// sockets and threads live there; each side's events are drained by a pump of its own.
class NamespaceSession {
 public:
  using Handler = std::function<void(const uint8_t*, uint32_t)>;
  enum Side { kSender = 0, kReceiver = 1 };

  NamespaceSession(Handler atSender, Handler atReceiver) : m_handlers{std::move(atSender), std::move(atReceiver)} {}
  ~NamespaceSession() { Close(); }

  bool Open(const Bottleneck& net, std::string* error) {
    const testsupport::NetNamespace* places[2] = {&net.sender(), &net.receiver()};
    for (int side = kSender; side <= kReceiver; ++side) {
      m_managers[side] = new CWSessionManager(nullptr, nullptr);
      m_managers[side]->NonDelegatingAddRef();
      m_pumps[side] = std::make_unique<testsupport::SessionEventPump>(
          m_managers[side], [this, side](uint32_t, SESSION_EVENT2* event) { OnEvent(Side(side), event); });
    }
    bool up = false;
    places[kReceiver]->RunInside([&] {
      const WBASE_NOTIFY notify = m_pumps[kReceiver]->Notify();
      up = SUCCEEDED(m_managers[kReceiver]->Start(testsupport::Framework(), 1)) &&
           SUCCEEDED(m_managers[kReceiver]->RegisterApplication(kBottleneckApp, &notify, SESSION_SECURITY_NONE)) &&
           m_managers[kReceiver]->AddUdpListen2(inet_addr("192.0.2.2"), kBottleneckPort, 0) > 0;
    });
    if (!up) return Fail(error, "cannot listen in the receiving namespace");
    places[kSender]->RunInside([&] {
      const WBASE_NOTIFY notify = m_pumps[kSender]->Notify();
      const std::string link = "UDP:192.0.2.2:" + std::to_string(kBottleneckPort) + ";";
      up = SUCCEEDED(m_managers[kSender]->Start(testsupport::Framework(), 0)) &&
           m_managers[kSender]->CreateSession(link.c_str(), SESSION_TYPE_DATAGRAM, kBottleneckApp, &notify) != 0;
    });
    if (!up) return Fail(error, "cannot open the session from the sending namespace");
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (m_ids[kSender].load() == 0) {
      if (Clock::now() > deadline) return Fail(error, "the session did not come up");
      std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
  }

  // Once, as the media sender writes: a datagram the session does not take is lost.
  bool Send(Side from, const uint8_t* data, uint32_t length) {
    const uint16_t id = m_ids[from].load();
    return id != 0 && m_managers[from]->SendData(id, data, length) == S_OK;
  }

  void Close() {
    for (auto& pump : m_pumps)
      if (pump) pump->Stop();
    for (int side = kSender; side <= kReceiver; ++side) {
      if (!m_managers[side]) continue;
      if (const uint16_t id = m_ids[side].exchange(0)) m_managers[side]->CloseSession(id);
      m_managers[side]->Stop();
      m_pumps[side].reset();
      m_managers[side]->NonDelegatingRelease();
      m_managers[side] = nullptr;
    }
  }

 private:
  static bool Fail(std::string* error, const char* why) {
    *error = why;
    return false;
  }
  void OnEvent(Side side, SESSION_EVENT2* event) {
    if (event->type == SESSION_EVENT_CREATED || event->type == SESSION_EVENT_ACCEPTED) {
      m_ids[side].store(event->sessionid);
    } else if (event->type == SESSION_EVENT_DATA && m_handlers[side]) {
      m_handlers[side](event->data, event->length);
    }
  }

  Handler m_handlers[2];
  CWSessionManager* m_managers[2] = {nullptr, nullptr};
  std::unique_ptr<testsupport::SessionEventPump> m_pumps[2];
  std::atomic<uint16_t> m_ids[2] = {0, 0};
};

// The media sender's byte-window pacer for first-generation streams: off (each data
// unit goes out at once) until the controller's pacing rate falls below 10,000 kbit/s;
// then data units wait in a 512-packet queue that a pass every 3 ms drains by the bytes
// the window allows.
class V0Pacer {
 public:
  using Sender = std::function<void(const uint8_t*, uint32_t)>;
  static constexpr size_t kPoolPackets = 512;

  explicit V0Pacer(Sender send) : m_send(std::move(send)), m_windowStart(NowMs()) {}
  ~V0Pacer() { Stop(); }

  void Start() {
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        std::this_thread::sleep_for(milliseconds(m_on.load() ? 3 : 50));
        Pass();
      }
    });
  }
  void Stop() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
  }
  // The pacing bitrate, kbit/s.
  void SetRate(uint32_t kbps) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const uint32_t rate = kbps + 32;
    if (rate == m_rateKbps) return;
    m_rateKbps = rate;
    m_windowStart = NowMs();
    m_bytesInWindow = 0;
    m_on.store(rate < 10000);
    m_windowMs = std::min<int64_t>(rate <= 2380 ? 50000 / rate : 20, 200);
  }
  void Submit(const uint8_t* packet, uint32_t length) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_on.load()) {
        if (m_queue.size() < kPoolPackets) m_queue.emplace_back(packet, packet + length);
        return;
      }
    }
    m_send(packet, length);
  }

 private:
  static int64_t NowMs() {
    return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
  }
  void Pass() {
    const int64_t now = NowMs();
    std::vector<std::vector<uint8_t>> due;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      const int64_t elapsed = now - m_windowStart;
      const double factor = std::max(1.0, double(m_queue.size()) * 16 / m_rateKbps);
      const auto budget = int64_t(double(elapsed) * factor * m_rateKbps / 8);
      while (!m_queue.empty() && m_bytesInWindow < budget) {
        m_bytesInWindow += int64_t(m_queue.front().size());
        due.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
      }
      if (elapsed >= m_windowMs) {
        m_bytesInWindow = 0;
        m_windowStart = now;
      }
    }
    for (const auto& packet : due) m_send(packet.data(), uint32_t(packet.size()));
  }

  Sender m_send;
  std::mutex m_mutex;  // everything below but the flags and the thread
  std::deque<std::vector<uint8_t>> m_queue;
  uint32_t m_rateKbps = 65280;
  int64_t m_windowStart;
  int64_t m_windowMs = 100;
  int64_t m_bytesInWindow = 0;
  std::atomic<bool> m_on{false};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The media sender's part in the loop: the congestion controller, fed with the receiver's
// State reports and feedback and with every data unit sent; its target is what the
// encoder stand-in makes, its pacing rate drives the pacer.
class ControlledSender final : public IAVQosClientSCallback, public bitrate_controller::JWNetworkChangedObserver {
 public:
  // toSession writes a packet to the session.
  explicit ControlledSender(std::function<bool(const uint8_t*, uint32_t)> toSession)
      : m_toSession(std::move(toSession)),
        m_pacer([this](const uint8_t* p, uint32_t n) { SendDataUnit(p, n); }),
        m_controller(this, nullptr) {
    m_controller.SetBweBitrates(kEncoderMinBps, kBweCeilingBps, kBweCeilingBps);
  }
  virtual ~ControlledSender() = default;

  // A data unit from the send client.
  void OnDataUnit(const uint8_t* packet, uint32_t length) { m_pacer.Submit(packet, length); }
  void StartPacing() { m_pacer.Start(); }
  void StopPacing() { m_pacer.Stop(); }

  void OnNetworkChanged(uint32_t target, uint32_t pacing, uint8_t, int32_t) override {
    m_target.store(target);
    m_pacer.SetRate(pacing / 1000);
    std::lock_guard<std::mutex> hold(m_mutex);
    m_reports.push_back({Clock::now(), target});
  }
  // The loss-based estimate reads only the downstream loss after FEC (bfplr), which the
  // stream server between sender and receivers fills in. Here the receiver is the only
  // one and there is no server: its report is passed on as a server with this one leaf
  // receiver would aggregate it. Without that the controller sees no loss at all, and at
  // the 10 Mbit/s start (pacing off) the tbf queue is full within a frame, so the
  // delay-based estimate sees no gradient either.
  HRESULT OnQosState(const QosState* state, uint32_t, uint32_t) override {
    QosState copy = *state;
    copy.remb = 10000;
    copy.bc = 1;
    copy.bplr = state->lossRate;
    copy.bpld = state->lossBurst;
    copy.bfplr = state->fecLossRate;
    m_controller.GetBitrateController()->OnQosState(&copy);
    m_controller.OnRttUpdate(state->rtt);
    return S_OK;
  }
  HRESULT OnTransportFeedback(const uint8_t* feedback, uint32_t length) override {
    const auto parsed = bitrate_controller::TransportFeedback::ParseFrom(feedback, length);
    if (!parsed) return 1;
    m_controller.OnTransportFeedback(*parsed);
    m_feedbacks.fetch_add(1);
    return S_OK;
  }
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoWndSizeV1(const void*, uint32_t) override {}
  bool OnV1NetBitrate(int32_t, int32_t) override { return false; }
  void OnV1BWOveruse() override {}

  // Written to the session, then reported with its packet sequence number, the
  // little-endian u16 at bytes 2-3.
  void SendDataUnit(const uint8_t* packet, uint32_t length) {
    m_toSession(packet, length);
    if (length < 4) return;
    m_controller.AddPacket(0, uint16_t(packet[2] | packet[3] << 8), length, bitrate_controller::PacedPacketInfo{});
  }

  uint32_t target() const { return m_target.load(); }
  uint32_t feedbacks() const { return m_feedbacks.load(); }
  // The reports since `from`, in order, with the one in force at `from` first.
  std::vector<std::pair<Clock::time_point, uint32_t>> ReportsSince(Clock::time_point from) {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<std::pair<Clock::time_point, uint32_t>> out;
    for (const auto& report : m_reports) {
      if (report.first <= from) {
        out.assign(1, {from, report.second});
      } else {
        out.push_back(report);
      }
    }
    return out;
  }
  std::string Trace(Clock::time_point start) {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::ostringstream text;
    for (const auto& [when, bps] : m_reports)
      text << std::chrono::duration_cast<milliseconds>(when - start).count() << "ms:" << bps / 1000 << " ";
    return text.str();
  }

 private:
  std::atomic<uint32_t> m_target{0};
  std::atomic<uint32_t> m_feedbacks{0};
  std::mutex m_mutex;  // the reports
  std::vector<std::pair<Clock::time_point, uint32_t>> m_reports;
  std::function<bool(const uint8_t*, uint32_t)> m_toSession;
  V0Pacer m_pacer;
  bitrate_controller::JWSendSideCongestionController m_controller;
};

// Whether every report of the last kSettledFor was within the settled range.
bool SettledNow(ControlledSender& sender, Clock::time_point now) {
  const auto reports = sender.ReportsSince(now - kSettledFor);
  if (reports.empty()) return false;
  for (const auto& report : reports)
    if (report.second < kSettledLowBps || report.second > kSettledHighBps) return false;
  return true;
}

// An access unit of `bytes` bytes: a start code, a slice header byte and filler without
// zero bytes, so no start code appears inside.
std::vector<uint8_t> EncodedFrame(uint32_t bytes, bool key, uint32_t number) {
  std::vector<uint8_t> frame(std::max<uint32_t>(bytes, 16));
  frame[0] = frame[1] = frame[2] = 0;
  frame[3] = 1;
  frame[4] = key ? 0x65 : 0x41;
  for (size_t i = 5; i < frame.size(); ++i) frame[i] = uint8_t(1 + (number * 7 + i * 13) % 255);
  return frame;
}

}  // namespace

TEST(CcKernelBottleneck, TargetSettlesUnderTbfAndFollowsItDown) {
  const auto testStart = Clock::now();
  if (geteuid() != 0) GTEST_SKIP() << "needs root (CAP_NET_ADMIN) for network namespaces, a veth pair and tbf";
  Bottleneck net;
  if (!net.sender().ok() || !net.receiver().ok())
    GTEST_SKIP() << "network namespaces cannot be made here (no CAP_NET_ADMIN or no iproute2)";
  ASSERT_TRUE(net.Make()) << "veth pair between the namespaces";
  ASSERT_TRUE(net.Shape("add", "1mbit")) << "tbf on the sending side";
  // The send client starts from the default parameters, never from the user's files.
  avqos_transfer::CParamConfig::SetParam(avqos_transfer::QosParamRecord{});
  ASSERT_NE(testsupport::Framework(), nullptr);

  std::function<bool(const uint8_t*, uint32_t)> toSession;
  ControlledSender media([&](const uint8_t* p, uint32_t n) { return toSession(p, n); });
  std::unique_ptr<qostool::V0LoopStream> stream;
  NamespaceSession session([&](const uint8_t* p, uint32_t n) { stream->AtSender(p, n); },
                           [&](const uint8_t* p, uint32_t n) { stream->AtReceiver(p, n); });
  stream = std::make_unique<qostool::V0LoopStream>(
      qostool::V0LoopStream::kVideo, false,
      [&](const uint8_t* p, uint32_t n) { return session.Send(NamespaceSession::kSender, p, n); },
      [&](const uint8_t* p, uint32_t n) { return session.Send(NamespaceSession::kReceiver, p, n); },
      [&](const uint8_t* p, uint32_t n) {
        media.OnDataUnit(p, n);
        return true;
      });
  toSession = [&](const uint8_t* p, uint32_t n) { return session.Send(NamespaceSession::kSender, p, n); };
  std::string error;
  ASSERT_TRUE(session.Open(net, &error)) << error;

  std::atomic<bool> stop{false};
  // The QoS manager's 10 ms tick of the receive client.
  std::thread ticker([&] {
    for (auto next = Clock::now(); !stop.load();) {
      next += milliseconds(10);
      std::this_thread::sleep_until(next);
      stream->Tick();
    }
  });
  media.StartPacing();
  stream->Start(kBweCeilingBps, kEncoderFps, &media);
  // The encoder makes what the media sender asks of it: 93 % of the target, less the
  // share the FEC repair takes.
  std::thread encoder([&] {
    const auto frameTime = std::chrono::microseconds(1000000 / kEncoderFps);
    auto next = Clock::now();
    for (uint32_t n = 0; !stop.load(); ++n) {
      int k = 4, r = 0;
      stream->GetFecParam(&k, &r);
      if (k == 0) k = 4;
      const uint64_t mediaBps = uint64_t(media.target()) / 100 * 93 * uint64_t(k) / uint64_t(k + r);
      const bool key = n % kKeyFrameEvery == 0;
      const std::vector<uint8_t> frame = EncodedFrame(uint32_t(mediaBps / 8 / kEncoderFps), key, n);
      stream->WriteVideo(frame.data(), uint32_t(frame.size()), key);
      next += frameTime;
      std::this_thread::sleep_until(next);
    }
  });
  const auto stopAll = [&] {
    stop.store(true);
    encoder.join();
    ticker.join();
    media.StopPacing();
    session.Close();
  };

  const auto mediaStart = Clock::now();
  bool settled = false;
  while (!settled && Clock::now() - mediaStart < kSettleWithin) {
    std::this_thread::sleep_for(milliseconds(100));
    settled = Clock::now() - mediaStart >= kSettledFor && SettledNow(media, Clock::now());
  }
  const auto settledAt = Clock::now();
  bool lowered = false;
  if (settled) {
    EXPECT_TRUE(net.Shape("change", "500kbit"));
    while (!lowered && Clock::now() - settledAt < kLowerWithin) {
      std::this_thread::sleep_for(milliseconds(50));
      lowered = media.target() < kLoweredBelowBps;
    }
  }
  const auto loweredAt = Clock::now();
  const uint32_t feedbacks = media.feedbacks();
  stopAll();

  const std::string trace = media.Trace(mediaStart);
  EXPECT_GT(feedbacks, 0u) << "no transport-wide feedback reached the sender";
  ASSERT_TRUE(settled) << "target not within 600-1,100 kbit/s for 5 s within 30 s; reports (ms:kbit/s): " << trace;
  EXPECT_TRUE(lowered) << "target not below 550 kbit/s within 5 s of tbf at 500 kbit; tbf lowered at "
                       << std::chrono::duration_cast<milliseconds>(settledAt - mediaStart).count()
                       << " ms; reports (ms:kbit/s): " << trace;
  EXPECT_LT(Clock::now() - testStart, kWholeTestWithin);
  std::printf("settled after %lld ms, below 550 kbit/s %lld ms after the change; %u feedbacks\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(settledAt - mediaStart).count()),
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(loweredAt - settledAt).count()),
              feedbacks);
}
