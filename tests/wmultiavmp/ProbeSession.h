/*
 * Logs in to a media stream in the form its constructor flag and the access-point flag select, and
 * keeps what comes back so that a test can compare it later. Login results and received payloads
 * pass through one mutex into vectors. The accessors return copies taken under that same mutex, so
 * a test can poll them while hooks still run.
 */
#pragma once
// A media stream for the tests: its login is the one a sender or receiver would send
// (direct or TLV by the access-point flag), and it records what the session hands up.
#include <atomic>
#include <mutex>
#include <vector>

#include "Sonvix/wmultiavmp/mediasession.h"

namespace avmptest {

using Bytes = std::vector<uint8_t>;
class ProbeSession : public wmultiavmp::CMediaSession {
 public:
  ProbeSession(bool sender, int32_t sessionType) : CMediaSession(sender ? 1 : 0, sessionType), m_sender(sender) {}
  // Called here and not left to the base class: once this destructor is done, the mutex and
  // vectors the hooks write to are gone, and virtual calls no longer reach these overrides.
  ~ProbeSession() override { StopAndUnregister(); }

  void SendLoginReq() override {
    ++logins;
    if (IsAccessPoint()) {
      if (m_sender)
        Writer().SendLoginJwp(GetStreamId(), GetToken(), GetIdentity(), GetMediaVersion(), GetSessionId());
      else
        Writer().RecvLoginJwp(GetStreamId(), GetToken(), GetIdentity(), GetMediaVersion(), GetSessionId());
    } else if (m_sender) {
      Writer().SendLoginV0(GetChannelId(), GetCheckCode(), GetSessionId());
    } else {
      Writer().RecvLoginV0(GetChannelId(), GetCheckCode(), GetSessionId());
    }
  }
  void OnLoginResult(bool loggedIn) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    results.push_back(loggedIn);
  }
  void OnMediaDataReceived(const uint8_t* data, uint32_t length) override { Keep(&media, data, length); }
  void OnQosDataReceived(const uint8_t* data, uint32_t length) override { Keep(&qos, data, length); }
  void OnTransparentDataReceived(const uint8_t* data, uint32_t length) override { Keep(&transparent, data, length); }

  std::vector<bool> Results() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return results;
  }
  std::vector<Bytes> Media() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return media;
  }
  std::vector<Bytes> Qos() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return qos;
  }

  // Atomic because it is counted outside the mutex and read directly by tests.
  std::atomic<int> logins{0};

 private:
  void Keep(std::vector<Bytes>* list, const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Copies the bytes, so the record does not depend on the caller's buffer after the hook
    // returns.
    list->emplace_back(data, data + length);
  }
  bool m_sender;
  std::mutex m_mutex;
  std::vector<bool> results;
  std::vector<Bytes> media, qos, transparent;
};

}  // namespace avmptest
