// The container's room components: entry builds them in a fixed order (devices, remote
// renders, media processor, file manager and its login, whiteboard), exit logs out of
// every session and releases them in reverse. Every creation failure is logged and
// leaves its member null; later steps test the member.
#include <string>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "base/charset.h"
#include "clientcommon/meetingcore/CAvDeviceManager.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CConfRecorder.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/FileNotifyDispatcher.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WVncMP/VncRenderManagerIds.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "multiwhiteboard/IMultiWBGraphicsHelper.h"
#include "multiwhiteboard/IRemoteFileConvert.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"

using meetingcore::CoreLog;

namespace {

constexpr uint8_t kEntryMediaAudio = 1;
constexpr uint64_t kEntryMediaLoggedIn = 1;
constexpr int32_t kEntryTerminalAlwaysMedia = 6;
constexpr int32_t kEntryWhiteBoardMode = 2;
constexpr uint8_t kEntryDataRight = 2;
constexpr uint32_t kEntryFullAccess = 0xFFFF;
constexpr size_t kEntryMaxUserNameChars = 256;
// Folders go whole: a cut path would name another folder.
constexpr size_t kWholePath = std::wstring::npos;

CAvDeviceManager* EntryDevices() { return CAvDeviceManager::GetInstance(); }
CAvDataContainer* EntryStore() { return CAvDataContainer::GetInstance(); }

// Wide text of UTF-8, cut to at most maxChars characters; empty when it does not
// convert. The whole text is converted first (a UTF-8 text has no more characters than
// bytes): a buffer of maxChars would make the conversion of a longer text fail.
std::wstring WideText(const std::string& text, size_t maxChars) {
  if (text.empty()) return {};
  std::wstring wide(text.size() + 1, L'\0');
  if (WBASELIB::Utf8ToWide(text.c_str(), wide.data(), uint32_t(wide.size())) == 0) return {};
  wide.resize(std::char_traits<wchar_t>::length(wide.c_str()));
  if (wide.size() > maxChars) wide.resize(maxChars);
  return wide;
}

template <class T>
void ReleaseRoomMember(T*& pointer) {
  if (!pointer) return;
  pointer->Release();
  pointer = nullptr;
}

}  // namespace

void* CConfDataContainer::MakeComponent(const CLSID& clsid, const IID& iid) {
  if (!m_pComponentFactory) return nullptr;
  void* out = nullptr;
  if (FAILED(m_pComponentFactory->CreateComponent(clsid, iid, nullptr, &out))) return nullptr;
  return out;
}

bool CConfDataContainer::CreateComponent() {
  CoreLog("%s()\n", "CreateComponent");
  ClientConfig config;
  GetClientConfig(&config);
  CreateAudioComponent();
  CreateVideoComponent();
  CreateAVMPComponent();
  SysParam sys;
  if (m_pConfConfig) m_pConfConfig->ReadSysParam(&sys);
  m_userMgr.SetShowUserTree(sys.bShowDept != 0);
  m_mainUserMgr.SetShowUserTree(sys.bShowDept != 0);
  CoreLog("Finished to create component.\n");
  return true;
}

void CConfDataContainer::CreateAudioComponent() {
  // The store logs the step's name.
  EntryDevices()->CreateAudioComponent();
  // Absent or true: howling detection stays as configured; only a present false ends it.
  if (CheckNewFeatureSupported(1, true)) return;
  CoreLog("howl detect is closed.\n");
  AudioParam param;
  ReadAudioParam(&param);
  param.nHowlDetect = 0;
  StoreAudioParam(param);
  EntryStore()->ApplyAudioDeviceParam(param, false);
}

void CConfDataContainer::CreateVideoComponent() {
  CoreLog("%s()\n", "CreateVideoComponent");
  CoreLog("Creating video device.\n");
  ClientConfig config;
  GetClientConfig(&config);
  const RoomConfig& room = config.config;
  if (!room.bEnableVideo && !room.bEnableApp && !room.bEnableMedia) return;
  EntryDevices()->InitVideoDevice(true);
  ReleaseRoomMember(m_pRemoteVideoRenderMgr);
  m_pRemoteVideoRenderMgr =
      static_cast<IVideoRenderManager*>(MakeComponent(CLSID_VideoRenderManager, IID_IVideoRenderManager));
  if (!m_pRemoteVideoRenderMgr) CoreLog("Create Remote VideoRenderManager Failed.\n");
  ReleaseRoomMember(m_pRemoteVncRenderMgr);
  m_pRemoteVncRenderMgr =
      static_cast<IVideoRenderManager*>(MakeComponent(CLSID_VNCRenderManager, wmultiavmp::IID_IVncRenderManager));
  if (!m_pRemoteVncRenderMgr) CoreLog("Create Remote VNCRenderManager Failed.\n");
}

void CConfDataContainer::CreateAVMPComponent() {
  CoreLog("%s()\n", "CreateAVMPComponent");
  CoreLog("Initializing multiavmp component.\n");
  ClientConfig config;
  GetClientConfig(&config);
  const RoomConfig& room = config.config;
  if (!room.bEnableAudio && !room.bEnableVideo && !room.bEnableApp && !room.bEnableMedia &&
      config.nTerminalType != kEntryTerminalAlwaysMedia)
    return;
  if (m_pMultiAVMP) {
    m_pMultiAVMP->RemoveAllSources();
    ReleaseRoomMember(m_pMultiAVMP);
  }
  m_pMultiAVMP = static_cast<IMultiAVMP*>(MakeComponent(CLSID_MultiAVMP, IID_IMultiAVMP));
  if (!m_pMultiAVMP) {
    CoreLog("Create videomp component failed.\n");
    return;
  }
  // The online manager keeps the connection; it hands it out without a reference.
  IUnknown* unknown = nullptr;
  sonvix::IJwpConnection* connection = nullptr;
  if (m_pOnlineManager && m_pOnlineManager->GetJwpConnectionForAVMP(&unknown) == 0 && unknown)
    connection = static_cast<sonvix::IJwpConnection*>(unknown);
  if (FAILED(m_pMultiAVMP->Initialize(connection, EntryStore()->GetAudioDevice(), m_pRemoteVideoRenderMgr,
                                      m_pRemoteVncRenderMgr, nullptr))) {
    CoreLog("Initialize videomp failed.\n");
    ReleaseRoomMember(m_pMultiAVMP);
  }
}

bool CConfDataContainer::LoginMediaAVMP(const WBASE_NOTIFY* notify) {
  CoreLog("CConfDataContainer::LoginMediaAVMP.\n");
  if (!m_pMultiAVMP) return false;
  // The processor rides the tunnel it was initialised with: it has no login of its own,
  // so its result is that it stands ready (a non-zero code: logged in); it comes as a
  // main-thread message.
  if (notify) WBASELIB::WBaseNotifyDeliver(notify, kEntryMediaLoggedIn, 0, 0);
  return true;
}

bool CConfDataContainer::InitFileComponent() {
  CoreLog("CConfDataContainer::InitFileComponent.\n");
  if (m_pFileManager) {
    m_pFileManager->Logout();
    ReleaseRoomMember(m_pFileManager);
  }
  m_pFileManager = static_cast<IFileManager*>(MakeComponent(CLSID_FileManager2, IID_IFileManager));
  if (!m_pFileManager) {
    CoreLog("CConfDataContainer::InitFileComponent failed2.\n");
    return false;
  }
  std::string folder;
  if (m_pConfConfig) m_pConfConfig->GetUserDataPath(&folder);
  const std::wstring wide = WideText(folder + "~kqf.tmp/", kWholePath);
  // A manager that could not start has nothing to log in with: the start-up goes on
  // without the file server.
  if (FAILED(m_pFileManager->Initialize(m_pSessionMgr, wide.c_str(), wide.c_str()))) {
    CoreLog("CConfDataContainer::InitFileComponent failed.\n");
    return false;
  }
  return LoginFileSvr();
}

bool CConfDataContainer::LoginFileSvr() {
  CoreLog("CConfDataContainer::LoginFileSvr.\n");
  if (!m_pFileManager) return false;
  ClientConfig config;
  GetClientConfig(&config);
  RoomUserInfo local;
  if (!m_userMgr.GetLocalUser(&local)) return false;
  LoginParam login;
  GetLoginInfoFromCache(&login);
  m_pFileManager->Logout();
  const bool guest = login.bLoginWithUnRegister != 0;
  const std::wstring name = WideText(guest ? login.strLastNickName : login.strLastUserName, kEntryMaxUserNameChars);
  const RoomServerEntry& files = m_roomService.filesServer;
  const HRESULT result = m_pFileManager->Login(
      files.wAppID, files.strAddr.c_str(), m_curRoomInfo.strRoomNodeID.c_str(), config.nTerminalType,
      m_curRoomInfo.dwRoomID, guest ? 0 : login.nUserLoginType, m_strLocalNodeID.c_str(), name.c_str(),
      login.strUserPassword.c_str(), login.strRoomPassword.c_str(), login.token.c_str(), m_pFileNotifyDispatcher);
  const bool sent = SUCCEEDED(result);
  CoreLog("CConfDataContainer::LoginFileSvr return:%d.\n", sent ? 1 : 0);
  return sent;
}

bool CConfDataContainer::InitWBComponent() {
  CoreLog("CConfDataContainer::InitWBComponent.\n");
  ClientConfig config;
  GetClientConfig(&config);
  if (!m_pComponentFactory || !m_pFileManager || !config.config.bEnableWB) return true;
  if (m_pWhiteBoard) {
    m_pWhiteBoard->Destroy();
    ReleaseRoomMember(m_pWhiteBoard);
  }
  ReleaseRoomMember(m_pWBGraphicsHelper);
  m_pWhiteBoard = static_cast<IWMultiWhiteBoard*>(MakeComponent(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard));
  if (!m_pWhiteBoard) {
    CoreLog("Create MultiWhiteBoard Component Failed.\n");
    return false;
  }
  CoreLog("Create MultiWhiteBoard Component success.\n");
  std::string folder;
  m_pConfConfig->GetUserDataPath(&folder);
  const std::wstring wide = WideText(folder + "~kqwb.tmp/", kWholePath);
  m_pWhiteBoard->SetWBFolder(wide.c_str());
  // A board that did not start is not kept: later steps would build on it.
  if (FAILED(m_pWhiteBoard->Initialize(m_pSessionMgr, m_pFileManager))) {
    CoreLog("Initialize MultiWhiteBoard Failed.\n");
    ReleaseRoomMember(m_pWhiteBoard);
    return false;
  }
  m_pWBGraphicsHelper =
      static_cast<IMultiWBGraphicsHelper*>(MakeComponent(CLSID_MultiWBGraphicsHelper, IID_IMultiWBGraphicsHelper));
  if (!m_pWBGraphicsHelper) {
    CoreLog("Create MultiWBGraphicsHelper Component Failed.\n");
    return false;
  }
  m_pWBGraphicsHelper->Initialize(m_pWhiteBoard);
  DocShareParam doc;
  m_pConfConfig->ReadDocShareParam(&doc);
  m_pWhiteBoard->SetDefaultConvertDocOutType(doc.nOutType);
  return true;
}

IWMultiWhiteBoard* CConfDataContainer::CreateWhiteBoard(multiwhiteboard::IMultiWhiteBoardNotify* notify) {
  if (!notify || !m_pWhiteBoard) return m_pWhiteBoard;
  RoomUserInfo local;
  const uint32_t userId = m_userMgr.GetLocalUser(&local) ? local.dwUserID : m_dwLocalUserID;
  m_pWhiteBoard->Destroy();
  std::string folder;
  if (m_pConfConfig) m_pConfConfig->GetUserDataPath(&folder);
  const std::wstring path = WideText(folder, kWholePath);
  const RoomServerEntry& wb = m_roomService.wbDocServer;
  if (FAILED(m_pWhiteBoard->Create(kEntryWhiteBoardMode, wb.guid, userId, wb.dwCheckCode, wb.wAppID, wb.strAddr.c_str(),
                                   path.c_str(), notify))) {
    CoreLog("Create WhiteBoard Failed.\n");
    return nullptr;
  }
  UpdateWBAccessMode();
  return m_pWhiteBoard;
}

void CConfDataContainer::UpdateWBAccessMode() {
  if (!m_pWhiteBoard) return;
  RoomUserInfo local;
  const bool dataRight = m_userMgr.GetLocalUser(&local) && local.bDataState == kEntryDataRight;
  m_pWhiteBoard->SetAccessMode(dataRight ? kEntryFullAccess : 0);
}

bool CConfDataContainer::InitRemoteFileConvertComponent() {
  CoreLog("CConfDataContainer::InitRemoteFileConvertComponent.\n");
  if (!m_pComponentFactory || !m_pFileManager) return true;
  ReleaseRoomMember(m_pRemoteFileConvert);
  m_pRemoteFileConvert =
      static_cast<IRemoteFileConvert*>(MakeComponent(CLSID_RemoteFileConvert, IID_IRemoteFileConvert));
  if (!m_pRemoteFileConvert) {
    CoreLog("Create RemoteFileConvert Component Failed.\n");
    return false;
  }
  CoreLog("Create RemoteFileConvert Component success.\n");
  if (FAILED(m_pRemoteFileConvert->Initialize(m_pFileManager))) {
    CoreLog("Initialize RemoteFileConvert Failed.\n");
    ReleaseRoomMember(m_pRemoteFileConvert);
    return false;
  }
  return true;
}

IRemoteFileConvert* CConfDataContainer::CreateRemoteFileConvert(IRemoteFileConvertNotify* notify) {
  if (!notify || !m_pRemoteFileConvert) return m_pRemoteFileConvert;
  if (FAILED(m_pRemoteFileConvert->Create(notify))) {
    CoreLog("Create RemoteFileConvert Failed.\n");
    return nullptr;
  }
  return m_pRemoteFileConvert;
}

IConfRecorder* CConfDataContainer::GetConfRecorder() { return m_recorder; }

bool CConfDataContainer::InitRecordComponent() {
  ClientConfig config;
  GetClientConfig(&config);
  EntryDevices()->AddAllVideoDevicesToAVMP();
  IAudioDevice* audio = EntryStore()->GetAudioDevice();
  if (audio && config.config.bEnableAudio && m_pMultiAVMP &&
      FAILED(m_pMultiAVMP->AddSourceDefault(kEntryMediaAudio, "0", audio))) {
    CoreLog("add audio device failed.\n");
    return false;
  }
  CoreLog("Initializing record component.\n");
  m_recorder->Bind(this);
  return true;
}

bool CConfDataContainer::StartRecvVideo(uint32_t userId, uint32_t renderId, uint8_t mediaId) {
  if (!m_pMultiAVMP) return false;
  const std::string user = std::to_string(userId);
  const std::string media = std::to_string(mediaId);
  return SUCCEEDED(m_pMultiAVMP->StartRecvMediaDefault(user.c_str(), 2, media.c_str(), renderId));
}

void CConfDataContainer::StopRecvVideo(uint32_t userId, uint8_t mediaId) {
  if (!m_pMultiAVMP) return;
  const std::string user = std::to_string(userId);
  const std::string media = std::to_string(mediaId);
  m_pMultiAVMP->StopRecvMedia(user.c_str(), 2, media.c_str());
}

void CConfDataContainer::LeaveRoomSession(uint16_t sessionId, uint32_t userId, uint32_t roomId,
                                          const std::string& srvNodeId) {
  m_msgProcessor.SetSessionID(sessionId);
  m_msgProcessor.WriteLogoutReq(userId, roomId, srvNodeId.c_str());
  if (m_pSessionMgr) m_pSessionMgr->CloseSession(sessionId);
}

void CConfDataContainer::ExitRoom() {
  CoreLog("Start to exit room.\n");
  if (m_wLoginSessionID != 0) {
    m_msgProcessor.SetSessionID(m_wLoginSessionID);
    m_msgProcessor.WriteFrontRoomLoginOutReq(m_curRoomInfo.strRoomNodeID.c_str(), int32_t(m_curRoomInfo.dwRoomID));
    m_msgProcessor.WriteFrontUserLogoutReq();
    CloseLoginSession();
  }
  if (m_wMainSessionID != 0) {
    const uint32_t userId = m_curRoomInfo.dwRoomUserID ? m_curRoomInfo.dwRoomUserID : m_dwLocalUserID;
    LeaveRoomSession(m_wMainSessionID, userId, m_curRoomInfo.dwRoomID, m_curRoomInfo.strRoomSrvNodeID);
    m_wMainSessionID = 0;
  }
  if (m_wMainRoomSessionID != 0) {
    const uint32_t userId = m_mainRoomInfo.dwRoomUserID ? m_mainRoomInfo.dwRoomUserID : m_dwLocalUserID;
    LeaveRoomSession(m_wMainRoomSessionID, userId, m_mainRoomInfo.dwRoomID, m_mainRoomInfo.strRoomSrvNodeID);
    m_wMainRoomSessionID = 0;
  }
  if (m_tunnel_type != 0) UpdateMeetingOnlineStatus(false);
  DestroyComponent();
  ExitGroupRoomEngines();
  m_bGroupRoomMode = 0;
  m_lsRoomFile.clear();
  m_userMgr.Clear();
  m_mainUserMgr.Clear();
  m_lsGroupRoom.clear();
  if (m_pRolePermissionEngine) m_pRolePermissionEngine->ClearUserPermission();
  if (m_pTranslateEngine) m_pTranslateEngine->Clear();
  CoreLog("Finished to exit room.\n");
}

void CConfDataContainer::DestroyComponent() {
  CoreLog("%s()\n", "DestroyComponent");
  if (m_recorder) {
    m_recorder->StopRecord();
    m_recorder->Unbind();
  }
  StopVncHost();
  StopVncView();
  ReleaseDeviceComponents();
  ReleaseRoomMember(m_pRemoteFileConvert);
  if (m_pFileManager) {
    m_pFileManager->Logout();
    ReleaseRoomMember(m_pFileManager);
  }
  if (m_pWhiteBoard) {
    m_pWhiteBoard->Destroy();
    ReleaseRoomMember(m_pWhiteBoard);
  }
  ReleaseRoomMember(m_pWBGraphicsHelper);
}
