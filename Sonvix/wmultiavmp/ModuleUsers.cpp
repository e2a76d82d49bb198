#include "Sonvix/wmultiavmp/ModuleUsers.h"

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/basesession.h"

namespace wmultiavmp {

CModuleUsers& CModuleUsers::Instance() {
  static CModuleUsers users;
  return users;
}

void CModuleUsers::SetTearDown(TearDown tearDown) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_tearDown = tearDown;
}

void CModuleUsers::Enter() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  ++m_count;
}

void CModuleUsers::Leave() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_count > 0) --m_count;
  if (m_count != 0 || m_tearDown == nullptr) return;
  // An executor thread cannot join itself: the module's unload query does it later.
  if (CSessionExecutorCenter::OnExecutorThread()) {
    AVMP_LOG(3, "the last component went on an executor thread; the executors stay until the module unloads");
    return;
  }
  m_tearDown();
}

int32_t CModuleUsers::Count() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_count;
}

}  // namespace wmultiavmp
