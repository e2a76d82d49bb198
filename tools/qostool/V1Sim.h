#pragma once
// The layered-video path end to end, in one process and on a test clock: pictures of the
// layered source → one frame packer per spatial layer → V1 FEC shaped by V1FecAdjust →
// QoS packets through a seeded channel (loss, duplication, reordering) → packet reader →
// FEC decoder → sample buffer, whose listener applies the receive client's delivery
// rule. Each spatial layer travels as the stream of a viewer that takes that layer, with
// its own sequence numbers and FEC. Single-threaded; it moves the process clock.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qostool {

struct V1SimOptions {
  int seconds = 30;
  double loss = 0;     // 0..1, each packet
  double dup = 0;      // 0..1, each packet sent twice
  int reorder = 0;     // a packet may come up to this many packets late
  bool fec = true;     // false: no FEC at all
  uint32_t seed = 1;
  int fps = 30;
  int rttMs = 40;      // what the state reports say
  std::string baseAnnexB;  // when set: the delivered base spatial layer is written here
};

struct V1SimLayerCounts {
  int written = 0;
  int arrived = 0;    // every segment there (after FEC)
  int delivered = 0;
  int dropped = 0;    // written, never delivered
};

struct V1SimSecond {
  int second = 0;
  V1SimLayerCounts layers[2];
  int rebuilt[2] = {};  // segments rebuilt by FEC
  int k[2] = {}, r[2] = {}, tlayer[2] = {};
};

struct V1SimResult {
  bool ok = false;          // the source ran
  std::string error;
  std::vector<V1SimSecond> seconds;
  V1SimLayerCounts total[2];
  int rebuilt = 0;
  int mismatches = 0;       // delivered frames that differ from the frame written
  int beforeReference = 0;  // delivered before the frame they refer to
};

V1SimResult RunV1Sim(const V1SimOptions& options);
// One line per second, then the totals.
void PrintV1Sim(const V1SimResult& result, const std::function<void(const std::string&)>& out);

}  // namespace qostool
