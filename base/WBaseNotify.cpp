#include "base/WBaseNotify.h"

#include <sys/ipc.h>
#include <sys/msg.h>

#include <cstring>

namespace WBASELIB {

bool WBaseNotifyDeliver(const WBASE_NOTIFY* notify, uint64_t param1, uint64_t param2, uint32_t extra) {
  if (!notify) return false;
  switch (notify->nNotifyMode) {
    case WBASE_NOTIFYMODE_CALLBACK:
      return notify->pCallback &&
             notify->pCallback(notify->nMessage, param1, param2, 0, notify->nUserData, notify) != 0;
    case WBASE_NOTIFYMODE_MSGQUEUE: {
      if (notify->msgQueue.nQueueId == 0xFFFFFFFFu) return false;
      struct {
        long mtype;
        char text[20];
      } msg{};
      msg.mtype = long(notify->msgQueue.nQueueMsgType);
      std::memcpy(msg.text, &param1, 8);
      std::memcpy(msg.text + 8, &param2, 8);
      std::memcpy(msg.text + 16, &extra, 4);
      return msgsnd(int(notify->msgQueue.nQueueId), &msg, sizeof msg.text, IPC_NOWAIT) == 0;
    }
    default:
      return false;
  }
}

}  // namespace WBASELIB
