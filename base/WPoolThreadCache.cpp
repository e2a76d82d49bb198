/*
 * Ends a thread's use of its caches: the destructor returns buffers to cores still linked, Prune
 * only deletes unlinked caches.
 */
#include "base/WPoolThreadCache.h"

#include <algorithm>

namespace WBASELIB {

PoolThreadCaches::~PoolThreadCaches() {
  t_gone = true;
  WAutoLock registry(&PoolCacheRegistryLock());
  for (PoolThreadCacheBase* cache : caches) {
    cache->Lock();
    // A null core has already taken its buffers back.
    if (cache->Core()) cache->ReturnToCore();
    cache->Unlock();
    delete cache;
  }
  caches.clear();
}

void PoolThreadCaches::Prune() {
  std::erase_if(caches, [](PoolThreadCacheBase* cache) {
    if (cache->Core()) return false;
    delete cache;
    return true;
  });
}

}  // namespace WBASELIB
