#pragma once
// The socket layer's writes as the system saw them. This test program is linked with
// -Wl,--wrap=sendmsg: every sendmsg of the (static) libraries passes through a wrapper
// that hands the call on and, while a recorder lives, notes the calls on TCP sockets
// connected to its port.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sessiontest {

struct SendCall {
  size_t offered = 0;  // bytes the call was given
  ssize_t taken = 0;   // its answer: -1 when the system refused
  size_t pieces = 0;
  std::vector<uint8_t> bytes;  // what it wrote
};

// One at a time.
class SendmsgRecorder {
 public:
  // Notes the calls on sockets whose peer is 127.0.0.1:peerPort.
  explicit SendmsgRecorder(uint16_t peerPort);
  ~SendmsgRecorder();
  SendmsgRecorder(const SendmsgRecorder&) = delete;
  SendmsgRecorder& operator=(const SendmsgRecorder&) = delete;

  std::vector<SendCall> Calls() const;
  size_t Count() const;
  // True once a call took less than it was given.
  bool AnyShort() const;
  // Waits until the calls wrote at least `bytes` in all (true) or time runs out.
  bool WaitForWritten(size_t bytes, uint32_t timeoutMs = 5000) const;
};

}  // namespace sessiontest
