#pragma once
// An access connection for the media-session tests and the fuzz targets: it answers
// QueryBusiness with a stream business that records its send results (or with none),
// counts its references and drops what is sent. It needs only the connection's headers.
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "tests/support/AccessConnectionDouble.h"

namespace avmptest {

constexpr HRESULT kNotImplemented = testsupport::AccessConnectionDouble::kNotImplemented;

// The stream business of a connection: records SendResult as "result,stream id,send".
class RecordingAv final : public IJwpAv {
 public:
  bool HandleBusiness(const char*, int32_t, const rapidjson::Document&) override { return false; }
  void SetListener(IJwpAvListener*) override {}
  bool ReportStream(const char*, uint16_t, uint16_t, int32_t, int32_t) override { return false; }
  bool RequestRecv(uint8_t, const char*, const char*, const char*, const char*, bool, const char*) override {
    return false;
  }
  bool PauseMedia(uint8_t, const char*, const char*, const char*, const char*, bool) override { return false; }
  bool RequestSend(uint8_t, const char*, const char*, const char*, bool) override { return false; }
  bool SendResult(uint8_t result, const char* streamId, bool send) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_calls.push_back(std::to_string(result) + "," + streamId + "," + (send ? "1" : "0"));
    return true;
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_calls;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

// An access connection that answers QueryBusiness with its stream business (or with
// none) and counts its references; nothing else.
class FakeJwpConnection final : public testsupport::AccessConnectionDouble {
 public:
  explicit FakeJwpConnection(bool hasAv = true) : AccessConnectionDouble(hasAv ? &av : nullptr) {}

  RecordingAv av;
};

}  // namespace avmptest
