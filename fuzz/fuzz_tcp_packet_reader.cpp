// Feeds arbitrary bytes to a session's stream reader in arbitrary splits: the first
// bytes of the input choose the version, the session id and the split sizes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/TcpPacketReader.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "tests/sessionmanager/HeapBuffer.h"

namespace {

class CheckingCallback : public ITcpPacketCallback {
 public:
  virtual ~CheckingCallback() = default;
  bool OnTcpPacket(uint16_t dst, const WNET_EVENT&, IWBuffer* packet, uint16_t own) override {
    // Every packet handed out is whole and carries the header that was checked.
    if (dst != own || packet->DataLen() < kSessionHeadLen ||
        ReadBe16(packet->Buffer()) != packet->DataLen()) {
      __builtin_trap();
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  CHeapAllocator heap;
  CheckingCallback callback;
  CTcpPacketReader reader;
  reader.Init(&heap, &callback);
  reader.SetVersion(data[0] & 0x0f);
  const uint16_t own = ReadBe16(data + 1);
  const uint8_t splitSeed = data[3];
  data += 4;
  size -= 4;
  uint32_t sock = 1;
  size_t step = 1 + splitSeed % 37;
  while (size > 0) {
    const size_t n = step < size ? step : size;
    WNET_EVENT ev{};
    ev.dwSockID = sock;
    ev.pData = const_cast<uint8_t*>(data);
    ev.dwDataLen = uint32_t(n);
    if (!reader.ProcessTcpData(ev, own)) {
      reader.Reset();
      ++sock;  // a refused stream is a lost connection; carry on as a new one
    }
    data += n;
    size -= n;
    step = 1 + (step * 7 + splitSeed) % 61;
  }
  return 0;
}
