#include "ui/bridges/adaptors/KQMediaAuthorizationManager.h"

namespace {

uint64_t g_audioChecks = 0;

}  // namespace

bool KQMediaAuthorizationManager::audioAuthorizationCheck() {
  ++g_audioChecks;
  return true;
}

uint64_t KQMediaAuthorizationManager::audioAuthorizationCheckCount() { return g_audioChecks; }
