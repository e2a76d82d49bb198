// What reaches a media sender and receiver from the far end: transparent messages with
// their tail (the sender keeps the tail), and repaired audio and video samples (the
// receiver rewrites their headers). The first byte picks the path; the rest is the
// message or sample, in a buffer of exactly its size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/wmultiavmp/mediareceiver.h"
#include "Sonvix/wmultiavmp/mediasender.h"

namespace {

class IdleSender final : public wmultiavmp::CMediaSender {
 public:
  IdleSender() : CMediaSender(1) {}
  ~IdleSender() override { StopAndUnregister(); }
};

class IdleReceiver final : public wmultiavmp::CMediaReceiver {
 public:
  IdleReceiver() : CMediaReceiver(1) {}
  ~IdleReceiver() override { StopAndUnregister(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> body(data + 1, data + size);
  const uint32_t length = uint32_t(body.size());
  switch (data[0] % 3) {
    case 0: {
      IdleSender sender;
      sender.SetStreamKey("1001", wmultiavmp::kMediaTransparent, "0", 1);
      sender.OnTransparentDataReceived(body.data(), length);
      volatile size_t kept = sender.StoredTail().size();
      (void)kept;
      break;
    }
    case 1: {
      IdleReceiver receiver;
      receiver.SetStreamKey("1001", wmultiavmp::kMediaAudio, "0", 1);
      receiver.HandleAudioSample(body.data(), length);
      break;
    }
    default: {
      IdleReceiver receiver;
      receiver.SetStreamKey("1001", wmultiavmp::kMediaVideo, "0", 1);
      receiver.HandleVideoSample(body.data(), length);
      break;
    }
  }
  return 0;
}
