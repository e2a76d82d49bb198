#pragma once
// The queue and record pool a transfer owns, as its task threads and channels see them.
#include <string>

#include "base/FileMpMsg.h"
#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"

namespace filetest {

struct OwnerQueue {
  WBASELIB::WElementAllocator<FILEMP_MSG> pool{100};
  WBASELIB::WMsgQueue<FILEMP_MSG> queue{1000};
  OwnerQueue() { queue.SetAllocator(&pool); }
  // The next record as "type/wParam/lParam/user", "" after the time-out.
  std::string Next(int timeoutMs = 10000) {
    FILEMP_MSG* msg = queue.PopMsg(timeoutMs, nullptr);
    if (!msg) return "";
    const std::string out = std::to_string(msg->dwMsgType) + "/" + std::to_string(msg->wParam) + "/" +
                            std::to_string(msg->lParam) + "/" + std::to_string(msg->dwUserData);
    pool.Free(msg);
    return out;
  }
};

}  // namespace filetest
