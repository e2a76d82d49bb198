#pragma once
// One sub file of a transfer, in index order. The name is the path relative to the
// transfer's folder with '/' between folders, kept whole whatever its length; turning
// a received name into a safe local path is the receiver's job.
#include <cstdint>
#include <string>

struct SubFileItem {
  uint32_t dwChannelID = 0;  // 0 while no channel carries it
  uint32_t dwChannelKey = 0;
  uint32_t dwIndex = 0;
  uint32_t dwSize = 0;
  uint32_t dwTransferred = 0;  // equal to the size when done
  uint8_t bReady = 0;          // the compressed copy exists (uploads)
  uint8_t bCompressed = 0;
  uint8_t bMainFile = 0;
  std::string name;
};
