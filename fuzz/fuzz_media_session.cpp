// What a media server sends on a media session, in both framings: the first byte picks
// the framing (bit 0: access point), the media version (bit 1) and the media type
// (bits 2-3); the rest is a run of messages, each a length byte and that many bytes,
// handed to one session in turn. Every byte handed up is read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/wmultiavmp/mediasession.h"

namespace {

class SinkSession final : public wmultiavmp::CMediaSession {
 public:
  SinkSession() : CMediaSession(0, 0) {}
  ~SinkSession() override { StopAndUnregister(); }
  void OnQosDataReceived(const uint8_t* data, uint32_t length) override { Touch(data, length); }
  void OnMediaDataReceived(const uint8_t* data, uint32_t length) override { Touch(data, length); }
  void OnTransparentDataReceived(const uint8_t* data, uint32_t length) override { Touch(data, length); }
  void OnLoginResult(bool loggedIn) override { sum += loggedIn ? 1 : 0; }
  uint32_t sum = 0;

 private:
  void Touch(const uint8_t* data, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) sum += data[i];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SinkSession session;
  session.SetStreamKey("1001", uint8_t((data[0] >> 2) & 3), "0", 1);
  session.SetAccessPointMode((data[0] & 1) != 0);
  session.SetMediaVersion((data[0] & 2) ? 1 : 0);
  size_t at = 1;
  while (at < size) {
    const size_t length = data[at++];
    const size_t take = length < size - at ? length : size - at;
    // A copy of exactly the message's bytes, so a read past it is seen.
    std::vector<uint8_t> message(data + at, data + at + take);
    session.OnSessionData(message.empty() ? nullptr : message.data(), uint32_t(message.size()), 1);
    at += take;
  }
  return session.sum == 0xFFFFFFFF ? 1 : 0;
}
