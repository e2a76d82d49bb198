#include "windows/client/meetingcore/MeetingApplication.h"

#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/ilogcenter.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingManagerComponent.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/ServiceComponent.h"
#include "windows/client/meetingcore/SwitchMeeting.h"

namespace meetingcore {
namespace {

AppComponent& Components() { return KQApplication::GetInstance()->Component(); }

template <class Interface>
Interface* CreateFromFactory(IComponentFactory* factory, REFCLSID clsid, REFIID iid) {
  void* made = nullptr;
  if (!factory || FAILED(factory->CreateComponent(clsid, iid, nullptr, &made))) return nullptr;
  return static_cast<Interface*>(made);
}

}  // namespace

MeetingApplication::MeetingApplication() : m_data(std::make_unique<MeetingDataContainer>()) {}

MeetingApplication::~MeetingApplication() {
  KQ_LOG("%s()\n", "meetingcore::MeetingApplication::~MeetingApplication");
  Destroy();
}

IAppComponent* MeetingApplication::GetAppComponent() { return KQApplication::GetInstance()->GetAppComponent(); }

IAppConfig* MeetingApplication::GetAppConfig() { return KQApplication::GetInstance()->GetAppConfig(); }

bool MeetingApplication::Create(int meetingId, MeetingApplication* parent) {
  if (m_initialised) return true;
  if (meetingId == 0) {
    if (!parent) return false;
    meetingId = parent->m_meetingId;
  }
  IMsgPumpFactory* factory = Components().GetMsgPumpFactory();
  if (!m_pump && (!factory || !factory->Create(kMsgPumpMain, &m_pump) || !m_pump)) {
    m_pump = nullptr;
    return false;
  }
  if (!m_msgPump) m_msgPump = std::make_unique<commonutil::AppMsgPump>();
  // The meeting id names no host on this platform: a meeting's pump is bound to the
  // application pump's host, the process main loop.
  if (!m_msgPump->Attach(static_cast<commonutil::IMsgPump*>(m_pump), Components().GetPumpHost())) {
    DestroyPump();
    return false;
  }
  if (!m_data || !m_data->Init(m_msgPump.get(), parent ? parent->m_data.get() : nullptr)) {
    m_msgPump->Detach();
    DestroyPump();
    return false;
  }
  m_meetingId = meetingId;
  m_parent = parent;
  // The container's two processors joined the pump when it bound them (Init).
  if (parent) m_startup = std::make_unique<SwitchMeeting>(m_data.get(), m_msgPump.get());
  else m_startup = std::make_unique<StartupMeeting>(m_data.get(), m_msgPump.get());
  m_room = std::make_unique<MeetingRoom>(m_data.get());
  m_initialised = true;
  return true;
}

void MeetingApplication::DestroyPump() {
  if (!m_pump) return;
  if (IMsgPumpFactory* factory = Components().GetMsgPumpFactory()) factory->Destroy(&m_pump);
  m_pump = nullptr;
}

bool MeetingApplication::InitComponents() {
  if (!m_data) return false;
  if (m_parent) {
    m_onlineManager = m_parent->m_onlineManager;
  } else if (!m_onlineManager && m_data->ComponentFactory()) {
    IComponentFactory* factory = m_data->ComponentFactory();
    m_onlineManager = CreateFromFactory<onlinemanager::IOnlineManager>(factory, onlinemanager::CLSID_OnlineManager,
                                                                        onlinemanager::IID_IOnlineManager);
    if (m_onlineManager) {
      if (m_onlineManager->Initialize(reinterpret_cast<IUnknown*>(Components().GetWebRequest())) != 0) {
        m_onlineManager->Destroy();
        m_onlineManager->Release();
        m_onlineManager = nullptr;
      }
    }
    const ProductInfo* product = GetAppConfig()->GetProductInfoRef();
    const int level = product ? product->nLogLevel : 2;
    ILogCenter* center = nullptr;
    if (SUCCEEDED(factory->QueryInterface(IID_ILogCenter, reinterpret_cast<void**>(&center))) && center) {
      Corvalink::ILogMgr* manager = center->GetLogMgr();
      if (manager && level >= 1 && level <= 5) manager->SetAllLogLevels(Corvalink::LogLevel(level));
      center->Release();
    }
  }
  return m_data->InitShareComponents(m_msgPump.get());
}

void MeetingApplication::UnInitComponents() {
  if (m_data) m_data->ReleaseShareComponents();
}

meetingmanager::IMeetingManager* MeetingApplication::GetMeetingManager() {
  if (!m_meetingManager && m_data)
    m_meetingManager = CreateFromFactory<meetingmanager::IMeetingManager>(
        m_data->ComponentFactory(), meetingmanager::CLSID_MeetingManager, meetingmanager::IID_IMeetingManager);
  return m_meetingManager;
}

IServiceComponent* MeetingApplication::GetServiceComponent() {
  if (!m_service && m_data)
    m_service = CreateFromFactory<IServiceComponent>(m_data->ComponentFactory(), CLSID_ServiceComponent,
                                                     IID_IServiceComponent);
  return m_service;
}

IAction* MeetingApplication::GetAction(int index) { return m_room ? m_room->GetAction(index) : nullptr; }

void MeetingApplication::Destroy() {
  KQ_LOG("%s()\n", "meetingcore::MeetingApplication::Destroy");
  if (m_msgPump) m_msgPump->Detach();
  DestroyPump();
  if (!m_parent && m_onlineManager) {
    m_onlineManager->Destroy();
    m_onlineManager->Release();
  }
  m_onlineManager = nullptr;  // a group meeting's is its parent's
  // Both kinds of meeting stop what they created themselves; a group meeting never
  // holds its parent's.
  if (m_meetingManager) {
    m_meetingManager->UnInit();
    m_meetingManager->Stop();
    m_meetingManager->Release();
    m_meetingManager = nullptr;
  }
  if (m_service) {
    m_service->UnInit();
    m_service->Stop();
    m_service->Release();
    m_service = nullptr;
  }
  m_room.reset();
  m_startup.reset();
  m_data.reset();
  m_parent = nullptr;
  if (m_msgPump) {
    m_msgPump->Release();
    m_msgPump.reset();
  }
  m_initialised = false;
}

}  // namespace meetingcore
