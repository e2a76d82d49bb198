#pragma once
// One queued notification: who sent it, its name and the centre's own copy of its
// parameter. Pooled by the notification centre; valid for an observer only during its
// OnNotification call.
#include <string>

#include "windows/client/shell/KQParam.h"

namespace uiframework {

struct KQNotice {
  int process = 0;        // the sender's process kind
  int id = 0;             // the sender's interface id
  std::wstring notify;    // the name
  int paramSize = 0;      // the parameter's GetSize, 0 without one
  KQParam* param = nullptr;  // owned by the centre while the notice is queued or delivered
};

}  // namespace uiframework
