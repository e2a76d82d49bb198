// KCP datagrams from a hostile peer: the input is cut into datagrams (a one-byte
// length before each), each goes into a control block that has messages of its own in
// flight, and every whole message is read out after each datagram.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gantrel/sessionmanager/KcpControlBlock.h"

namespace {

int Drop(const char*, int, KcpControlBlock*, void*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::unique_ptr<KcpControlBlock> kcp = KcpControlBlock::Create(kKcpConv, nullptr);
  if (!kcp) return 0;
  kcp->SetOutput(Drop);
  kcp->SetStreamMode((data[0] & 1) != 0);
  if (data[0] & 2) kcp->NoDelay(1, 10, 2, 1);
  if (data[0] & 4) kcp->WindowSize(4, 4);
  static const std::vector<uint8_t> message(3000, 0x5a);
  for (int i = 0; i < (data[0] >> 4); ++i) kcp->Send(message.data(), int(message.size()) >> (i & 3));
  uint32_t now = 1000;
  kcp->Update(now);
  ++data;
  --size;

  static std::vector<uint8_t> out(kKcpMaxRecvMessageLen);
  while (size > 0) {
    size_t n = data[0];
    ++data;
    --size;
    // 0 stands for "the rest": segments longer than 255 bytes.
    if (n == 0 || n > size) n = size;
    kcp->Input(data, uint32_t(n));
    data += n;
    size -= n;
    for (int got = 0; got >= 0;) {
      const int peek = kcp->PeekSize();
      got = kcp->Recv(out.data(), int(out.size()));
      if (got >= 0 && got != peek) __builtin_trap();
    }
    now += 20;
    kcp->Update(now);
  }
  kcp->Flush();
  return 0;
}
