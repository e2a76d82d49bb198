#include "clientcommon/meetingcore/IConfDataContainer.h"

#include <atomic>

namespace {
std::atomic<IConfDataContainer*> g_container{nullptr};
}  // namespace

IConfDataContainer* IConfDataContainer::GetInstance() { return g_container.load(); }

void IConfDataContainer::SetInstance(IConfDataContainer* container) { g_container.store(container); }
