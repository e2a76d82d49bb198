// Layered video end to end through the QoS manager, on real threads and the real clock:
// an encoder thread writes the layered source into the V1 send client, a lossy,
// delaying and reordering link in each direction carries the packets on a thread of
// its own, the receive wrapper rebuilds the frames, and the manager's tick drives the
// receiver.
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

#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/avqostransfer/v1clientr.h"
#include "Sonvix/avqostransfer/v1clients.h"
#include "base/WClock.h"
#include "tests/support/LayeredVideoSource.h"
#include "tests/support/TempDir.h"

namespace {

using avqos_transfer::CAVQosClientRWrapper;
using avqos_transfer::CAVQosManager;
using LoopClock = std::chrono::steady_clock;

constexpr uint32_t kLoopCh = 11;
constexpr uint32_t kLoopSess = 12;

// One direction of the path: random loss, a base delay and a random extra delay that
// reorders packets, delivered on the link's own thread.
class ImpairedLink {
 public:
  ImpairedLink(double loss, int delayMs, int jitterMs, uint32_t seed, std::function<void(std::vector<uint8_t>&)> deliver)
      : m_loss(loss), m_delayMs(delayMs), m_jitterMs(jitterMs), m_random(seed), m_deliver(std::move(deliver)) {
    m_thread = std::thread([this] { Run(); });
  }
  ~ImpairedLink() { Stop(); }
  void Send(const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_sent;
    if (std::uniform_real_distribution<double>(0, 1)(m_random) < m_loss) return;
    const int delay = m_delayMs + std::uniform_int_distribution<int>(0, m_jitterMs)(m_random);
    m_queue.emplace(LoopClock::now() + std::chrono::milliseconds(delay), std::vector<uint8_t>(data, data + length));
    m_wake.notify_one();
  }
  void Stop() {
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

// What a media sender or receiver does with the packets of its client: straight onto
// the link (no pacing); the sender reports its media and probe packets as sent.
class QosLinkSink final : public IAVQosMsgCallback {
 public:
  ImpairedLink* link = nullptr;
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
  HRESULT OnP2pRttMsg(const char*, uint32_t, uint16_t, uint8_t, const uint16_t*, uint32_t, const char*,
                      uint8_t) override {
    return S_OK;
  }
  HRESULT OnRelaySample(int32_t, const uint8_t*, uint32_t, bool, uint32_t, uint32_t) override { return E_NOTIMPL; }
  uint32_t GetPacketHeadroom() override { return 0; }
  bool UsePacedSend() override { return false; }
  MediaSenderPacketBuffer* GetDataUnitBuffer() override { return nullptr; }
  void SendDataUnitBuffer(MediaSenderPacketBuffer*) override {}
  void OnMediaProtocolVersionChange(int32_t) override {}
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

TEST(V1ManagerLoopTest, LayeredVideoThroughLossDelayAndReorderArrivesUnchanged) {
  testsupport::TempDir home;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  ASSERT_EQ(CAVQosManager::Init(nullptr, nullptr, 1), 1);

  QosLinkSink senderSink, receiverSink;
  FrameCollector collected;
  SenderEvents events;
  // The links first: the tick may drive the receiver as soon as it exists.
  IAVQosClientS* sender = nullptr;
  CAVQosClientRWrapper* receiver = nullptr;
  ImpairedLink forward(0.05, 30, 20, 5, [&](std::vector<uint8_t>& p) {
    receiver->WriteDataUnit(p.data(), static_cast<uint32_t>(p.size()));
  });
  ImpairedLink backward(0.05, 30, 20, 6, [&](std::vector<uint8_t>& p) {
    sender->WriteQosData(p.data(), static_cast<uint32_t>(p.size()), kLoopCh, kLoopSess);
  });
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
  RecordProperty("delivered", std::to_string(delivered) + "/" + std::to_string(sent));
  EXPECT_GT(events.windowReports.load(), 0);
  EXPECT_EQ(receiverSink.temporalSvc.load(), 1) << "the receiver saw three temporal layers";

  const std::string path = home / "base.h264";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(annexB.data()),
                                               static_cast<std::streamsize>(annexB.size()));
  EXPECT_EQ(FfmpegErrorsOf(path), "");
}

}  // namespace
