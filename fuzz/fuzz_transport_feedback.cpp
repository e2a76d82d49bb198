// Transport-wide feedback bodies from a hostile peer: parsed, and a parsed report
// written out again, which must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Sonvix/congestionController/TransportFeedback.h"

using bitrate_controller::TransportFeedback;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  auto report = TransportFeedback::ParseFrom(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!report) return 0;
  // The same statuses and deltas, built again through the writer's own road.
  TransportFeedback rebuilt;
  rebuilt.SetBase(report->GetBaseSequence(), report->GetBaseTimeUs());
  int64_t timeUs = report->GetBaseTimeUs();
  for (const auto& packet : report->GetReceivedPackets()) {
    timeUs += packet.deltaTicks * TransportFeedback::kDeltaTickUs;
    if (!rebuilt.AddReceivedPacket(packet.sequence, timeUs)) return 0;
  }
  if (rebuilt.GetReceivedPackets().empty()) return 0;
  std::vector<uint8_t> out(rebuilt.GetSizeBytes() + 4);
  uint32_t position = 0;
  if (!rebuilt.Serialize(out.data(), &position, static_cast<uint32_t>(out.size()))) abort();
  auto again = TransportFeedback::ParseFrom(out.data(), position);
  if (!again || again->GetReceivedPackets().size() != report->GetReceivedPackets().size()) abort();
  for (size_t i = 0; i < again->GetReceivedPackets().size(); ++i) {
    if (again->GetReceivedPackets()[i].sequence != report->GetReceivedPackets()[i].sequence ||
        again->GetReceivedPackets()[i].deltaTicks != report->GetReceivedPackets()[i].deltaTicks) {
      abort();
    }
  }
  return 0;
}
