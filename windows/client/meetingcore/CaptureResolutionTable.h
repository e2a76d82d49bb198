#pragma once
// The capture resolution table that limits the size of a capture parameter record, and
// the process-wide share-dongle video flag. A share-dongle terminal switches both once
// while the process starts: its table has 16:9 sizes in its first three rows. Safe from
// any thread.
#include <cstddef>
#include <cstdint>

namespace meetingcore {

struct CaptureResolution {
  int32_t width;
  int32_t height;
  const char* label;
  int32_t frameRate;
  int32_t bitrate;
};

inline constexpr size_t kCaptureResolutionRows = 6;

// The table in force (kCaptureResolutionRows rows).
const CaptureResolution* CaptureResolutionTable();
bool IsShareDongleVideo();
// Sets the flag and puts the share-dongle table in force.
void UseShareDongleVideo();
// Back to the start state; for tests.
void ResetCaptureResolutionTable();

}  // namespace meetingcore
