#include "windows/client/shell/KQAppNotificationCenter.h"

#include "windows/client/base/LogStatement.h"

namespace {

std::atomic<int> g_nextInterfaceId{1};

}  // namespace

using uiframework::KQNotice;
using uiframework::KQNotificationCenter;
using uiframework::KQNotificationObserver;
using uiframework::KQParam;

void KQAppNotificationCenter::ModuleNotificationInterface::UpdateModuleState(int state, KQParam* param) {
  IModuleStateOwner* owner = m_center->m_owner.load();
  if (owner != nullptr) owner->UpdateModuleState(m_process, m_id, state, param);
}

void KQAppNotificationCenter::ModuleNotificationInterface::PostNotification(const wchar_t* name, KQParam* param) {
  m_center->PostNotification(this, name, param);
}

bool KQAppNotificationCenter::ModuleNotificationInterface::AddObserver(KQNotificationObserver* observer,
                                                                       const wchar_t* name) {
  return m_center->AddObserver(this, observer, name);
}

void KQAppNotificationCenter::ModuleNotificationInterface::RemoveObserver(KQNotificationObserver* observer) {
  if (observer != nullptr) m_center->RemoveObserver(this, observer);
}

KQAppNotificationCenter::KQAppNotificationCenter(IModuleStateOwner* owner) : m_owner(owner) {
  m_queue.SetAllocator(&m_pool);
  m_thread = std::thread([this] { NoticeThread(); });
}

KQAppNotificationCenter::~KQAppNotificationCenter() {
  Stop();
  while (KQNotice* notice = m_queue.TakeMsg()) Recycle(notice);
  m_owner.store(nullptr);
}

KQAppNotificationCenter::ModuleNotificationInterface* KQAppNotificationCenter::CreateModuleNotificationInterface(
    int process) {
  auto iface = std::make_shared<ModuleNotificationInterface>(this, g_nextInterfaceId.fetch_add(1), process);
  WBASELIB::WAutoLock hold(&m_lock);
  m_interfaces.push_back(iface);
  return iface.get();
}

void KQAppNotificationCenter::Recycle(KQNotice* notice) {
  delete notice->param;
  notice->param = nullptr;
  notice->paramSize = 0;
  notice->notify.clear();
  m_pool.Free(notice);
}

void KQAppNotificationCenter::PostNotification(KQNotificationCenter* sender, const wchar_t* name,
                                               const KQParam* param) {
  if (name == nullptr || name[0] == 0 || sender == nullptr) return;
  KQNotice* notice = m_pool.Alloc();
  if (notice == nullptr) return;
  notice->process = sender->GetProcess();
  notice->id = sender->GetId();
  notice->notify = name;
  notice->paramSize = param != nullptr ? param->GetSize() : 0;
  notice->param = param != nullptr ? param->Clone() : nullptr;
  KQ_LOGW(L"KQAppNotificationCenter::PostNotification process:%d, notify:%ls, paramSize:%d, param:%p.\n",
          notice->process, name, notice->paramSize, static_cast<const void*>(param));
  if (!m_queue.PushMsg(notice, nullptr)) Recycle(notice);
}

void KQAppNotificationCenter::NoticeThread() {
  while (!m_stop.load()) {
    KQNotice* notice = m_queue.PopMsg(-1, nullptr);
    if (notice == nullptr) continue;  // the wake-up of a stop, or nothing
    OnNoticeProcess(notice);
    Recycle(notice);
  }
}

void KQAppNotificationCenter::OnNoticeProcess(KQNotice* notice) {
  if (notice == nullptr || notice->notify.empty()) return;
  KQ_LOGW(L"KQAppNotificationCenter::OnNoticeProcess process:%d, notify:%ls, paramSize:%d, param:%p.\n",
          notice->process, notice->notify.c_str(), notice->paramSize, static_cast<const void*>(notice->param));
  RegistrationList pass;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    auto found = m_byName.find(notice->notify);
    if (found == m_byName.end()) return;
    pass = found->second;
  }
  for (const auto& entry : pass) {
    if (!entry->active.load() || entry->observer == nullptr) continue;
    if (entry->iface->IsEnabled()) entry->observer->OnNotification(notice);
  }
}

void KQAppNotificationCenter::AppendOnce(RegistrationList* list, KQNotificationCenter* iface,
                                         KQNotificationObserver* observer) {
  for (const auto& entry : *list) {
    if (entry->iface == iface && entry->observer == observer) return;
  }
  auto entry = std::make_shared<Registration>();
  entry->iface = iface;
  entry->observer = observer;
  list->push_back(std::move(entry));
}

bool KQAppNotificationCenter::AddObserver(KQNotificationCenter* iface, KQNotificationObserver* observer,
                                          const wchar_t* name) {
  if (observer == nullptr || iface == nullptr) return false;
  const std::wstring key = name != nullptr ? name : L"";
  WBASELIB::WAutoLock hold(&m_lock);
  if (!key.empty()) {
    AppendOnce(&m_byName[key], iface, observer);
  } else {
    for (auto& [known, list] : m_byName) AppendOnce(&list, iface, observer);
  }
  m_byObserver[observer].insert(key);
  return true;
}

void KQAppNotificationCenter::RemoveObserver(KQNotificationCenter*, KQNotificationObserver* observer) {
  if (observer == nullptr) return;
  WBASELIB::WAutoLock hold(&m_lock);
  auto names = m_byObserver.find(observer);
  if (names == m_byObserver.end()) return;
  // Every pair of the observer goes, whichever interface registered it, so that it is
  // never called after this returns (but for a call already running).
  auto drop = [observer](RegistrationList* list) {
    for (auto it = list->begin(); it != list->end();) {
      if ((*it)->observer != observer) {
        ++it;
        continue;
      }
      (*it)->active.store(false);
      it = list->erase(it);
    }
  };
  for (const std::wstring& name : names->second) {
    if (name.empty()) {
      // Registered under every name known then.
      for (auto& [known, list] : m_byName) drop(&list);
    } else if (auto list = m_byName.find(name); list != m_byName.end()) {
      drop(&list->second);
    }
  }
  m_byObserver.erase(names);
}

void KQAppNotificationCenter::Stop() {
  if (m_stop.exchange(true)) return;
  m_queue.Stop();
  if (m_thread.joinable()) m_thread.join();
  while (KQNotice* notice = m_queue.TakeMsg()) Recycle(notice);
  // The modules' interfaces stay until the center goes: a worker still holding one may
  // post through it after the stop, which the stopped queue then refuses.
}
