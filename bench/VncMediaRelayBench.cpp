// 1 MiB RFB messages through the VNC media message processor, a loopback session, the
// relay stand-in and a second processor, beside the same bytes sent as 64,512-byte VncData
// payloads straight through the same two sessions and relay. Prints MB/s of each and the
// ratio processor / straight (1 means the framing costs nothing).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "rdr/Exception.h"
#include "tests/support/FrameworkInHome.h"
#include "tests/support/SessionEventPump.h"
#include "tests/support/VncRelay.h"

namespace {

constexpr uint16_t kApp = 63;
constexpr uint32_t kMessage = 1u << 20;
constexpr int kMessages = 64;
const uint8_t kId[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// One end of the relayed connection, both reader and writer of its own processor. What the
// processor frames leaves through SendData into the session; what the session delivers comes back
// through the pump to OnEvent, then ProcessMsg, then the callbacks below. Main and the pump both
// reach the processor, so With and OnEvent take m_lock, while the flags and counters are atomics
// that main polls without it.
class Side : public vncmp::IVncMPMsgReader, public vncmp::IVncMPMsgWriter {
 public:
  Side(ISessionManager2* manager, const std::string& link, uint32_t recvSize)
      : m_manager(manager), m_pump(manager, [this](uint32_t, SESSION_EVENT2* e) { OnEvent(e); }) {
    static int allocator;
    m_processor.AllocRecvBuffer(&allocator, this, this, recvSize);
    const WBASE_NOTIFY notify = m_pump.Notify();
    m_session = manager->CreateSession(link.c_str(), 0, kApp, &notify);
  }
  // The pump is stopped first, so that OnEvent is not still being fed while the session closes and
  // the members it uses go away.
  ~Side() override {
    m_pump.Stop();
    m_manager->CloseSession(m_session);
  }
  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override { ++controls; }
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override { ++controls; }
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t*, uint32_t length) override {
    bytes += length;
    return true;
  }
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}
  // Takes no lock: With and OnEvent already hold m_lock when they call the processor, and one
  // thread must not lock a std::mutex twice.
  int32_t SendData(const uint8_t* data, uint32_t length) override { return m_manager->SendData(m_session, data, length); }
  bool OnKeyFrameArrived() override { return false; }
  bool OnFirstFrameDrawn() override { return false; }

  template <typename F>
  void With(F f) {
    std::lock_guard<std::mutex> guard(m_lock);
    f(m_processor);
  }
  // Straight mode: VncData payload bytes counted as they arrive, no processor.
  std::atomic<bool> raw{false};
  std::atomic<bool> created{false};
  std::atomic<uint64_t> bytes{0};
  std::atomic<int> controls{0};
  uint16_t Session() const { return m_session; }

 private:
  void OnEvent(SESSION_EVENT2* e) {
    if (e->type == SESSION_EVENT_CREATED) created = true;
    std::lock_guard<std::mutex> guard(m_lock);
    if (e->type == SESSION_EVENT_SENDREADY) m_processor.FlushSendQueue();
    if (e->type != SESSION_EVENT_DATA) return;
    // In straight mode, packets that begin with the two bytes main writes are counted less their
    // 6-byte header: one of 64,518 bytes adds 64,512. Other data, such as a control message, still
    // goes to the processor.
    if (raw && e->length > 6 && e->data[0] == 0x04 && e->data[1] == 0x13) {
      bytes += e->length - 6;
      return;
    }
    try {
      m_processor.ProcessMsg(e->data, e->length);
    } catch (const rdr::Exception&) {
    }
  }
  ISessionManager2* m_manager;
  std::mutex m_lock;
  vncmp::CVncMPMsgProcessor m_processor;
  uint16_t m_session = 0;
  // Declared last, so that it is built after the lock and processor its callback uses and
  // destroyed before them.
  testsupport::SessionEventPump m_pump;
};

// Calls pred at least once, then about every 200 microseconds until the time is up. Main relies on
// the repeated calls: some of its predicates also flush the host's queue.
bool WaitFor(const std::function<bool()>& pred, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  testsupport::FrameworkInHome framework;
  IComponentFactory* factory = framework.factory();
  ISessionManager2* manager = framework.manager();
  if (!factory) return 1;
  int status = 0;
  {
    testsupport::VncRelay relay(factory);
    relay.KeepData(false);
    if (!manager || relay.Start(kApp) == 0) return 1;
    Side host(manager, relay.AddrLink(), 2048), viewer(manager, relay.AddrLink(), 4u << 20);
    if (!WaitFor([&] { return host.created && viewer.created; }, 5000)) return 1;
    // The host's reply is awaited before the viewer logs in with the same kId, so the viewer's
    // login cannot overtake the host's.
    host.With([](auto& p) { p.SendHostLogin(kId, 1, 2); });
    if (!WaitFor([&] { return host.controls == 1; }, 5000)) return 1;
    viewer.With([](auto& p) { p.SendViewLogin(kId, 3, 1, 2); });
    if (!WaitFor([&] { return viewer.controls == 1; }, 5000)) return 1;

    std::vector<uint8_t> message(kMessage);
    // Bytes step by 31, and each block of 4,096 is shifted by one from the block before: index 1
    // gives 31, index 4,096 gives 126,976 + 1, which is 1 as a byte.
    for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 31 + (i >> 12));
    const uint64_t total = uint64_t(kMessage) * kMessages;

    // Two rounds of each, the first to warm the sessions, pools and relay; the second counts.
    bool framedDone = false, straightDone = false;
    double framed = 0, straight = 0;
    uint16_t seq = 0;
    std::vector<uint8_t> packet(6 + 64512);
    for (int round = 0; round < 2; ++round) {
      // Through the processors.
      viewer.raw = false;
      viewer.bytes = 0;
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kMessages; ++i) {
        // The host's worker waits while its queue is long, as the host connection does.
        WaitFor([&] {
          // Each poll flushes before it counts and gives up the lock afterwards, so the host's
          // events get their turn. With 31 packets queued the next message goes in; with 32 it
          // waits.
          int queued = 0;
          host.With([&](auto& p) {
            p.FlushSendQueue();
            queued = p.GetSendQueueCount();
          });
          return queued < 32;
        }, 20000);
        host.With([&](auto& p) { p.WriteData(message.data(), kMessage); });
      }
      // WriteData may leave packets queued, so the wait keeps flushing. The time ends when the
      // viewer has counted the last byte, not when the host has sent it.
      framedDone = WaitFor([&] {
        host.With([](auto& p) { p.FlushSendQueue(); });
        return viewer.bytes >= total;
      }, 60000);
      framed = Seconds(start);

      // Straight: the same bytes as VncData payloads, sent as the session takes them.
      viewer.raw = true;
      viewer.bytes = 0;
      start = std::chrono::steady_clock::now();
      for (int i = 0; i < kMessages; ++i) {
        // A message of 1,048,576 bytes makes 16 packets of 64,512 bytes and a seventeenth of
        // 16,384.
        for (uint32_t off = 0; off < kMessage; off += 64512) {
          const uint32_t n = std::min<uint32_t>(64512, kMessage - off);
          packet[0] = 0x04;
          packet[1] = 0x13;
          // The sequence number goes low byte first: 300 is written as 44, 1. Two rounds of 64 x
          // 17 packets use 2,176 numbers, so it does not wrap.
          packet[2] = uint8_t(seq);
          packet[3] = uint8_t(seq >> 8);
          packet[4] = 1;
          packet[5] = 0;
          std::memcpy(packet.data() + 6, message.data() + off, n);
          ++seq;
          while (manager->SendData(host.Session(), packet.data(), n + 6) == E_PENDING)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
      }
      straightDone = WaitFor([&] { return viewer.bytes >= total; }, 60000);
      straight = Seconds(start);
      if (!framedDone || !straightDone) break;
    }

    if (!framedDone || !straightDone) {
      std::printf("incomplete: framed %s, straight %s\n", framedDone ? "done" : "stalled",
                  straightDone ? "done" : "stalled");
      status = 1;
    } else {
      const double mb = double(total) / 1e6;
      // Both rates divide the same 67.1 MB, so their ratio is the times turned over: 0.5 s framed
      // and 0.4 s straight give 134.2 and 167.8 MB/s, and 0.4 / 0.5 = 0.800.
      std::printf("processor + session + relay + processor: %8.1f MB/s\n", mb / framed);
      std::printf("straight 64,512-byte payloads:           %8.1f MB/s\n", mb / straight);
      std::printf("ratio processor / straight %6.3f\n", straight / framed);
    }
  }
  return status;
}
