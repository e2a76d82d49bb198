#include "clientcommon/MeetingManager/MeetingManager.h"

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"

namespace meetingmanager {

MeetingManager& MeetingManager::GetInstance() {
  static MeetingManager* instance = new MeetingManager;  // kept to exit
  return *instance;
}

MeetingManager::~MeetingManager() {
  m_recordManager.reset();
  m_contactManager.reset();
  m_inviteManager.reset();
  if (m_pWebRequest) m_pWebRequest->Uninit();
  m_frontManager.reset();
  if (m_pWebRequest) m_pWebRequest->Release();
  if (m_pFactory) m_pFactory->Release();
}

int32_t MeetingManager::InitMeetingManager(IUnknown* framework, IUnknown* webRequest, const std::string& configPath,
                                           int32_t languageId) {
  auto* factory = dynamic_cast<IComponentFactory*>(framework);
  if (!factory) return 1;
  if (!m_pFactory) {
    m_pFactory = factory;
    m_pFactory->AddRef();
  }
  if (!m_pWebRequest) {
    void* out = nullptr;
    HRESULT result = 0;
    if (webRequest) {
      result = webRequest->QueryInterface(webrequest::IID_IWebRequest, &out);
    } else {
      result = m_pFactory->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest, nullptr, &out);
      if (SUCCEEDED(result) && out) static_cast<webrequest::IWebRequest*>(out)->Init(nullptr);
    }
    if (FAILED(result) || !out) return FAILED(result) ? int32_t(result) : 1;
    m_pWebRequest = static_cast<webrequest::IWebRequest*>(out);
  }
  if (!m_frontManager) {
    auto front = std::make_unique<CMeetingFrontManager>();
    if (!front->Init(m_pWebRequest, configPath, languageId)) return 1;
    m_frontManager = std::move(front);
  }
  if (!m_contactManager) m_contactManager = std::make_unique<ContactManager>();
  if (!m_inviteManager) m_inviteManager = std::make_unique<InviteRecordManager>();
  if (!m_recordManager) m_recordManager = std::make_unique<RecordFileManager>();
  return 0;
}

int32_t MeetingManager::ReloadConfig(const std::string& configPath) {
  return CMeetingMgrDataContainer::GetInstance().LoadConfig(configPath) ? 0 : 1;
}

std::string MeetingManager::GetAccountAuthentication() {
  return CMeetingMgrDataContainer::GetInstance().GetAccount().access_token;
}

std::string MeetingManager::GetChannelCode() { return CMeetingMgrDataContainer::GetInstance().GetChannelCoding(); }

int32_t MeetingManager::UpdateCloudTypeFromFeature() {
  if (!m_pFactory) return 1;
  IConfigCenter* config = nullptr;
  if (FAILED(m_pFactory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&config))) || !config) return 1;
  bool publicCloud = false;
  if (!config->GetBool("public.cloud.type", &publicCloud)) publicCloud = false;
  config->Release();
  CMeetingMgrDataContainer::GetInstance().UpdateCloudType(publicCloud);
  return 0;
}

}  // namespace meetingmanager
