#include "gantrel/framework/framemodules.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex& ModulesLock() {
  static std::mutex lock;
  return lock;
}

// Guarded by ModulesLock(). Programs may name their modules from a static initialiser,
// so the list is made on first use.
std::vector<ModuleFillEntry>& Modules() {
  static std::vector<ModuleFillEntry> modules;
  return modules;
}

}  // namespace

void FrameSetStartupModules(std::span<const ModuleFillEntry> modules) {
  std::lock_guard<std::mutex> hold(ModulesLock());
  Modules().assign(modules.begin(), modules.end());
}

void FrameAddStartupModules(std::span<const ModuleFillEntry> modules) {
  std::lock_guard<std::mutex> hold(ModulesLock());
  for (ModuleFillEntry fill : modules)
    if (std::find(Modules().begin(), Modules().end(), fill) == Modules().end()) Modules().push_back(fill);
}

std::vector<ModuleFillEntry> FrameStartupModules() {
  std::lock_guard<std::mutex> hold(ModulesLock());
  return Modules();
}
