#pragma once
// The record of a file transfer's queue (a WMsgQueue<FILEMP_MSG> fed from a
// WElementAllocator<FILEMP_MSG>): what session, channel, request and file-task events
// become on their way to the transfer's own thread.
#include <cstdint>

struct FILEMP_MSG {
  uint32_t dwMsgType = 0;
  uint64_t wParam = 0;
  uint64_t lParam = 0;
  uint64_t dwReserved = 0;  // carries nothing
  uint64_t dwUserData = 0;  // the transfer the record belongs to
};
