#pragma once
// Thread messages and notify records: how a service tells its owner that work is
// pending. Mode 5 calls a function (GetThreadNotify's posts into a WThread's queue),
// mode 6 sends a System V message without waiting, mode 4 calls an interface (only the
// timer manager delivers that one itself).
#include <cstdint>

struct WBASE_MSG {
  uint32_t type = 0;  // 199 stops a thread
  void* data = nullptr;
  uint64_t value = 0;
};

struct WBASE_NOTIFY;
// (message, param1, param2, reserved 0, user value, the record) -> nonzero when taken.
typedef int (*WBASE_NOTIFY_CALLBACK)(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved,
                                     uint64_t user, const WBASE_NOTIFY* notify);

struct WBASE_MSGQUEUE_TARGET {
  uint32_t nQueueId;  // 0xFFFFFFFF: none
  uint32_t nQueueMsgType;
};

enum : uint32_t { WBASE_NOTIFYMODE_INTERFACE = 4, WBASE_NOTIFYMODE_CALLBACK = 5, WBASE_NOTIFYMODE_MSGQUEUE = 6 };
constexpr uint32_t WBASE_MSG_STOP = 199;

struct WBASE_NOTIFY {
  uint32_t nNotifyMode = 0;
  union {
    void* pNotifyObj;
    WBASE_NOTIFY_CALLBACK pCallback;
    WBASE_MSGQUEUE_TARGET msgQueue;
  };
  uint32_t nMessage = 0;
  uint64_t nUserData = 0;

  WBASE_NOTIFY() : pNotifyObj(nullptr) {}
};

namespace WBASELIB {

// Delivers one event through a mode 5 or mode 6 record; `extra` fills the last four
// bytes of a System V message. True when delivered. Mode 4 and others deliver nothing.
bool WBaseNotifyDeliver(const WBASE_NOTIFY* notify, uint64_t param1, uint64_t param2, uint32_t extra);

}  // namespace WBASELIB
