// The layered-video bandwidth estimator fed by a hostile receiver: every field of its
// receive-info reports (sequences, counts, byte sums, feedback numbers, RTT, loss) comes
// from the far end. Each record: op (u8), time step in ms (u8), then
//   op 0 (sent):   u16 bytes, u16 network sequence
//   op 1 (report): the 30-byte receive-info record
//   op 2: periodic step; op 3: probing switched; op 4: a spatial layer added.
// What must hold whatever comes: at most ten records in the window, a state of 0 or 1,
// and a probe step of at least 160 kbit/s.
#include <cstddef>
#include <cstdint>

#include "Sonvix/avqostransfer/v1bwe2.h"
#include "base/WClock.h"
#include "platform/clock.h"

namespace {

struct Owner final : avqos_transfer::IV1BweListener {
  void OnV1BweOverUseed() override {}
  int32_t OnV1BweSendProbe(uint32_t bytes) override { return bytes > 700 ? 700 : static_cast<int32_t>(bytes); }
  bool OnV1BweProbeBrChange(uint32_t, uint32_t) override { return false; }
  void OnV1BweFbLoss(uint32_t) override {}
};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::FreezeClockForTest();
  {
    Owner owner;
    avqos_transfer::V1Bwe2 bwe(1, 2);
    bwe.SetListener(&owner);
    bool probing = false;
    size_t at = 0;
    while (at + 2 <= size) {
      const uint8_t op = data[at] % 5;
      platform::AdvanceClockForTest(int64_t{data[at + 1]} * 1000);
      at += 2;
      const uint32_t now = WBASELIB::WGetTickCount();
      if (op == 0) {
        if (at + 4 > size) break;
        bwe.OnPacketSent(now, Le16(data + at), Le16(data + at + 2));
        at += 4;
      } else if (op == 1) {
        if (at + 30 > size) break;
        const uint8_t* r = data + at;
        bwe.OnRecvInfoFeedback(Le16(r), Le16(r + 2), Le16(r + 4), Le32(r + 6), Le16(r + 28), Le32(r + 10),
                               Le32(r + 14), Le16(r + 24), r[22], r[23], Le16(r + 26));
        at += 30;
      } else if (op == 2) {
        bwe.Process(now);
      } else if (op == 3) {
        probing = !probing;
        bwe.SetIsProbe(probing);
      } else {
        bwe.OnUpSLayer();
      }
      if (bwe.WindowSize() > avqos_transfer::V1Bwe2::kMaxWindow || bwe.State() > 1 || bwe.ProbeStep() < 160) {
        __builtin_trap();
      }
    }
  }
  platform::ResetClockForTest();
  return 0;
}
