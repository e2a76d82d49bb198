#pragma once
// One module state change on its way from a module's notification interface to the
// shell's main thread. It owns its copy of the parameter.
#include <memory>

#include "windows/client/shell/KQParam.h"

namespace uiframework {

struct KQModule {
  int process = 0;  // the module's process kind
  int id = 0;       // its interface id
  int state = 0;
  int paramSize = 0;
  std::unique_ptr<KQParam> param;  // null without a parameter
};

// Made from what a module reported: the parameter is cloned, the caller keeps its own.
std::unique_ptr<KQModule> MakeModuleState(int process, int id, int state, const KQParam* param);

}  // namespace uiframework
