/*
 * Joins a relay session to a message processor and records what comes out, for tests to wait on
 * and compare. Session events reach OnEvent on the pump's thread, which passes data to the
 * processor; the processor answers through the reader methods, which append to m_data and
 * m_events, and sends through SendData. Each use of the processor holds m_lock, so the reader
 * methods take no lock themselves and the accessors return copies.
 */
#pragma once
// One side of a screen share for the relay tests: a client session to the relay, its
// events pumped on a thread of their own, and a media message processor that the test
// thread and the pump use in turn (m_lock), as a host's or viewer's worker would.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "rdr/Exception.h"
#include "tests/support/SessionEventPump.h"
#include "tests/support/TestFramework.h"

class RelayEndpoint : public vncmp::IVncMPMsgReader, public vncmp::IVncMPMsgWriter {
 public:
  RelayEndpoint(const std::string& link, uint16_t appId, uint32_t recvSize, uint32_t sendWindow = 0)
      : m_manager(testsupport::ClientManager()),
        m_pump(m_manager, [this](uint32_t, SESSION_EVENT2* event) { OnEvent(event); }) {
    // Events may come as soon as the session exists; holding the lock keeps OnEvent off the
    // processor until its buffer and m_session are set.
    std::lock_guard<std::mutex> guard(m_lock);
    static int allocator;
    m_processor.AllocRecvBuffer(&allocator, this, this, recvSize);
    const WBASE_NOTIFY notify = m_pump.Notify();
    m_session = m_manager->CreateSession(link.c_str(), 0, appId, &notify);
    if (sendWindow && m_session) m_manager->SetSessionOption(m_session, 0x1002, &sendWindow, 4);
  }
  ~RelayEndpoint() override {
    // The pump may be parked in OnEvent, so it is let go before it is stopped, and stopped before
    // its session closes.
    StopReading(false);
    m_pump.Stop();
    if (m_session) m_manager->CloseSession(m_session);
  }
  bool WaitCreated() {
    // Gives up after 5000 sleeps of at least 1 ms, so five seconds or somewhat more, and ends
    // early on failure.
    for (int i = 0; i < 5000 && !created && !failed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return created.load();
  }
  uint16_t Session() const { return m_session; }
  // While on, the pump takes no further event, as an owner that stopped reading: its
  // session's event queue fills and the session stops reading its socket.
  void StopReading(bool stop) {
    {
      std::lock_guard<std::mutex> guard(m_readLock);
      m_stopReading = stop;
    }
    m_readWake.notify_all();
  }
  // f runs with m_lock held, and the mutex is not recursive: calling Data, DataCount, Events or
  // With inside f would deadlock.
  template <typename F>
  auto With(F f) {
    std::lock_guard<std::mutex> guard(m_lock);
    return f(m_processor);
  }
  std::vector<std::vector<uint8_t>> Data() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_data;
  }
  size_t DataCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_data.size();
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
  }

  std::atomic<bool> created{false}, failed{false}, badData{false};
  std::atomic<uint32_t> windowFull{0};
  // Read on the pump thread under m_lock and not atomic, so change it before data flows or inside
  // With.
  bool keepData = true;
  std::atomic<uint64_t> bytesIn{0};

  // Reader.
  void OnHostLoginRep(const uint8_t*, uint32_t value, uint16_t result, uint8_t version) override {
    m_events.push_back("HostLoginRep " + std::to_string(value) + " " + std::to_string(result) + " " +
                       std::to_string(version));
  }
  void OnHostBye(const uint8_t*, uint32_t userId) override { m_events.push_back("HostBye " + std::to_string(userId)); }
  void OnViewLoginRep(const uint8_t*, uint32_t a, uint32_t b, uint16_t result) override {
    m_events.push_back("ViewLoginRep " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(result));
  }
  void OnViewBye(const uint8_t*, uint32_t a, uint32_t b) override {
    m_events.push_back("ViewBye " + std::to_string(a) + " " + std::to_string(b));
  }
  bool OnVncData(const uint8_t* data, uint32_t length) override {
    bytesIn += length;
    // Without keepData an empty entry still goes in, so DataCount counts messages without holding
    // their bytes.
    if (keepData) m_data.emplace_back(data, data + length);
    else m_data.emplace_back();
    return true;
  }
  void OnFeedBack(uint16_t total, uint16_t weak, uint16_t delay, uint16_t cmd) override {
    m_events.push_back("FeedBack " + std::to_string(total) + " " + std::to_string(weak) + " " +
                       std::to_string(delay) + " " + std::to_string(cmd));
  }
  // Writer.
  int32_t SendData(const uint8_t* data, uint32_t length) override {
    const HRESULT hr = m_manager->SendData(m_session, data, length);
    // The refusal is counted and also returned to the processor; a later SENDREADY event makes
    // OnEvent flush the processor's queue.
    if (hr == E_PENDING) ++windowFull;
    return hr;
  }
  bool OnKeyFrameArrived() override { return false; }
  bool OnFirstFrameDrawn() override { return false; }

 private:
  void OnEvent(SESSION_EVENT2* event) {
    {
      // Waits on a lock of its own, so a stalled pump does not keep the test thread out of m_lock.
      std::unique_lock<std::mutex> hold(m_readLock);
      m_readWake.wait(hold, [&] { return !m_stopReading; });
    }
    if (event->type == SESSION_EVENT_CREATED) created = true;
    if (event->type == SESSION_EVENT_CREATEFAIL || event->type == SESSION_EVENT_CLOSED) failed = true;
    std::lock_guard<std::mutex> guard(m_lock);
    if (event->type == SESSION_EVENT_SENDREADY) m_processor.FlushSendQueue();
    // After one malformed message further data is dropped, while the other event types are still
    // handled.
    if (event->type != SESSION_EVENT_DATA || badData) return;
    try {
      m_processor.ProcessMsg(event->data, event->length);
    } catch (const rdr::BadDataException&) {
      badData = true;
    }
  }

  ISessionManager2* m_manager;
  std::mutex m_lock;
  std::mutex m_readLock;
  std::condition_variable m_readWake;
  bool m_stopReading = false;  // guarded by m_readLock
  vncmp::CVncMPMsgProcessor m_processor;
  std::vector<std::vector<uint8_t>> m_data;
  std::vector<std::string> m_events;
  uint16_t m_session = 0;
  // Declared last, so it is built after the members its events touch and destroyed before them.
  testsupport::SessionEventPump m_pump;
};
