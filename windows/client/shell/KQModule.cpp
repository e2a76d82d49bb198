#include "windows/client/shell/KQModule.h"

#include <new>

namespace uiframework {

std::unique_ptr<KQModule> MakeModuleState(int process, int id, int state, const KQParam* param) {
  std::unique_ptr<KQModule> module(new (std::nothrow) KQModule);
  if (!module) return nullptr;
  module->process = process;
  module->id = id;
  module->state = state;
  if (param != nullptr) {
    module->paramSize = param->GetSize();
    module->param.reset(param->Clone());
  }
  return module;
}

}  // namespace uiframework
