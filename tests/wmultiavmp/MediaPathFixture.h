/*
 * Builds an end-to-end media session and tears it down again, so that a test only picks transport,
 * framing and media type. The constructor brings up the QoS manager and the engines. A test then
 * calls Listen, Open, ConnectSender and ConnectReceiver in that order: Open takes the server's
 * address link, and the connect calls use the sessions Open made. Both sessions share one global
 * interface and one configuration centre, which must outlive them.
 */
#pragma once
// A sender and a receiver of one stream through the fake stream server, with fake
// engines on both ends, the QoS manager and the executor centre running for one test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/wmultiavmp/mediareceiver.h"
#include "Sonvix/wmultiavmp/mediasender.h"
#include "gantrel/framework/configcenter.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/TestFramework.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace avmptest {

struct PathCase {
  const char* transport;
  int32_t sessionType;
  bool accessPoint;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of PathCase.
// {"udp", 1, true} prints as udp_tlv.
inline void PrintTo(const PathCase& c, std::ostream* out) {
  *out << c.transport << (c.accessPoint ? "_tlv" : "_direct");
}

constexpr uint16_t kPathApp = 47;

// The application's local sink of a sent stream: keeps what it is given.
class RecordingDataSink final : public wmultiavmp::IMediaDataSink {
 public:
  void OnMediaData(uint8_t, uint8_t, const uint8_t* data, uint32_t length, uint32_t, uint64_t) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_data.emplace_back(data, data + length);
  }
  // Returns a copy made under the lock, so a test can poll it while frames still come in.
  std::vector<std::vector<uint8_t>> Data() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_data;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::vector<uint8_t>> m_data;
};
constexpr uint32_t kRenderId = 7;

// A configuration centre of the test's own.
class PathConfig {
 public:
  // Holds one reference for the lifetime of this object; the destructor gives it back.
  PathConfig() { m_centre->NonDelegatingAddRef(); }
  ~PathConfig() { m_centre->NonDelegatingRelease(); }
  void Set(const char* key, const char* value) { m_centre->Set(key, value); }
  IConfigCenter* Get() { return m_centre; }

 private:
  CConfigCenter* m_centre = new CConfigCenter(nullptr, nullptr, "");
};

class MediaPath {
 public:
  MediaPath() {
    avqos_transfer::CAVQosManager::Init(nullptr, nullptr, 1);
    // The result is kept for the test to check, since gtest's fatal assertions cannot be used in a
    // constructor.
    engines = global.Initialize(testsupport::Framework(), static_cast<IAudioDevice*>(&audio), video.Unknown(),
                                vnc.Unknown(), testsupport::ClientManager(), &connection);
    video.AddTarget(kRenderId, 700);
    vnc.AddTarget(kRenderId, 701);
    audio.AddSource(kRenderId, 702);
  }
  ~MediaPath() {
    // The sessions hold a pointer to global, so they go before it is released. Left to member
    // destruction, they would go only after this body had run.
    receiver.reset();
    sender.reset();
    global.Release();
    avqos_transfer::CAVQosManager::Release();
  }

  // Listens on the transport; false when it cannot.
  bool Listen(const char* transport) { return server.Listen(transport) != 0; }

  // Both ends of a stream of the given type over link (the server's by default).
  template <class Sender = wmultiavmp::CMediaSender, class Receiver = wmultiavmp::CMediaReceiver>
  void Open(const PathCase& c, uint8_t mediaType, std::string link = "") {
    if (link.empty()) link = server.AddrLink();
    // Sender may be a subclass with its own overrides; a test that needs its type casts the base
    // pointer back.
    auto made = std::make_unique<Sender>(c.sessionType);
    Configure(made.get(), c, mediaType, 55, true);
    sender = std::move(made);
    receiver = std::make_unique<Receiver>(c.sessionType);
    Configure(receiver.get(), c, mediaType, 56, false);
    receiver->SetRenderId(kRenderId);
    // Only ConnectReceiver uses this link, while ConnectSender always dials the server itself. A
    // relay named here therefore impairs the receiver's leg alone.
    receiverLink = link;
  }
  bool ConnectSender() { return sender->Connect(kPathApp, server.AddrLink().c_str(), 0); }
  bool ConnectReceiver() {
    receiver->StartConnectCheck();
    if (!receiver->Connect(kPathApp, receiverLink.c_str(), 0)) return false;
    return receiver->SetRecvChannel(kChannel, kCheck);
  }
  bool BothLoggedIn(int timeoutMs = 10000) {
    // Login completes after the connect calls return, hence the polling.
    return WaitFor([&] { return sender->IsLoggedIn() && receiver->IsLoggedIn(); }, timeoutMs);
  }

  static constexpr uint32_t kChannel = 0x00010203;
  static constexpr uint32_t kCheck = 0x0A0B0C0D;

  // Declared first so that it is destroyed last, after everything that may still use the
  // executors.
  ExecutorScope executors;
  PathConfig config;
  FakeJwpConnection connection;
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video{testsupport::FakeRenderManager::kVideo};
  testsupport::FakeRenderManager vnc{testsupport::FakeRenderManager::kVnc};
  wmultiavmp::CGlobalInterface global;
  HRESULT engines = E_FAIL;
  testsupport::FakeStreamServer server{testsupport::Framework(), kPathApp, SESSION_SECURITY_NONE};
  std::unique_ptr<wmultiavmp::CMediaSender> sender;
  std::unique_ptr<wmultiavmp::CMediaReceiver> receiver;
  std::string receiverLink;

 private:
  void Configure(wmultiavmp::CMediaSession* session, const PathCase& c, uint8_t mediaType, uint32_t stmid,
                 bool send) {
    // Both ends carry the same key apart from the last number, 55 for the sender and 56 for the
    // receiver.
    session->SetStreamKey("1001", mediaType, "3", stmid);
    session->SetChannel(kChannel, kCheck);
    if (c.accessPoint) {
      session->SetAccessPointMode(true);
      session->SetStreamInfo("stream-9", "token-5c1e", "ident-2", server.AddrLink(), send);
    }
    session->SetGlobalInterface(&global, config.Get());
  }
};

}  // namespace avmptest
