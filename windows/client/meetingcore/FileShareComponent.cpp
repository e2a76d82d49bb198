#include "windows/client/meetingcore/FileShareComponent.h"

#include <cstring>
#include <cwchar>

#include "gantrel/framework/componentfactory.h"
#include "base/charset.h"
#include "multiwhiteboard/IMultiWBGraphicsHelper.h"
#include "multiwhiteboard/IRemoteFileConvert.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/LoginParam.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ShareSettings.h"

namespace meetingcore {

namespace {

constexpr int32_t kFilesServerKind = 5;
constexpr int32_t kWBDocServerKind = 6;
constexpr int32_t kWhiteBoardShared = 2;

#define ENTER(name) KQ_LOG("%s()\n", "meetingcore::FileShareComponent::" name)

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

std::wstring JoinFolder(const std::wstring& folder, const wchar_t* name) {
  std::wstring joined = folder;
  if (joined.back() != L'\\' && joined.back() != L'/') joined += L'\\';
  return joined + name;
}

std::string Narrow(const std::wstring& text) { return WBASELIB::WideToUtf8String(text.c_str()); }

}  // namespace

FileShareComponent::~FileShareComponent() {
  if (m_converter) {
    m_converter->Release();
    m_converter = nullptr;
  }
  m_observers.Clear();
  LogoutWBServer();
  LogoutFileServer();
}

int FileShareComponent::Init(IComponentFactory* factory, MeetingDataContainer* container,
                             commonutil::AppMsgPump* pump) {
  ENTER("Init");
  m_factory = factory;
  m_container = container;
  m_pump = pump;
  MeetingDataContainer* source = container ? container->Parent() : nullptr;
  FileShareComponent* sourceFiles = source ? source->GetFileShareComponent() : nullptr;
  if (sourceFiles) m_fileManager = sourceFiles->GetFileManager();
  m_borrowed = m_fileManager != nullptr;
  // The source meeting may go first: a reference of our own keeps the manager alive
  // until this meeting forgets it (never logged out here).
  if (m_borrowed) m_fileManager->AddRef();
  return 0;
}

IWMultiWhiteBoard* FileShareComponent::GetWhiteBoard() {
  ENTER("GetWhiteBoard");
  return m_whiteBoard;
}

IMultiWBGraphicsHelper* FileShareComponent::GetWBGraphicsHelper() {
  ENTER("GetWBGraphicsHelper");
  return m_graphics;
}

void FileShareComponent::AddFileShareComponentNotify(IFileShareComponentNotify* observer) {
  ENTER("AddFileShareComponentNotify");
  m_observers.Add(observer);
}

void FileShareComponent::RemoveFileShareComponentNotify(IFileShareComponentNotify* observer) {
  ENTER("RemoveFileShareComponentNotify");
  m_observers.Remove(observer);
}

void FileShareComponent::ClearFileShareComponentNotify() {
  ENTER("ClearFileShareComponentNotify");
  m_observers.Clear();
}

HRESULT FileShareComponent::InitFileComponent(const std::wstring& dataFolder) {
  ENTER("InitFileComponent");
  HRESULT hr = m_factory ? m_factory->CreateComponent(CLSID_FileManager2, IID_IFileManager, nullptr,
                                                      reinterpret_cast<void**>(&m_fileManager))
                         : E_POINTER;
  if (FAILED(hr) || !m_fileManager) {
    m_fileManager = nullptr;
    KQ_LOG("CConfDataContainer::InitFileComponent failed2.\n");
    return FAILED(hr) ? hr : E_FAIL;
  }
  const std::wstring temp = JoinFolder(dataFolder, L"~fmf.tmp\\");
  MeetingConfig* config = m_container->GetMeetingConfig();
  FolderRecord folders;
  if (const FolderRecord* current = config->ReadFolderRecord()) folders = *current;
  folders.strFileFolder = temp;
  folders.strFileFolder2 = temp;
  config->WriteFolderRecord(folders);
  hr = m_fileManager->Initialize(m_container->SessionManager(), temp.c_str(), temp.c_str());
  if (FAILED(hr)) KQ_LOG("FileShareComponent::InitFileComponent failed.\n");
  return hr;
}

bool FileShareComponent::LoginFileServer(const std::wstring& dataFolder) {
  ENTER("LoginFileServer");
  if (dataFolder.empty()) {
    KQ_LOG("FileShareComponent::LoginFileComponent dataPth.empty().\n");
    return false;
  }
  if (m_fileManager && m_borrowed) return true;
  if (!m_container || !m_container->GetMeetingConfig()) return false;
  m_loginResult = -1;
  if (m_fileManager)
    m_fileManager->Logout();
  else if (FAILED(InitFileComponent(dataFolder)))
    return false;

  MeetingConfig* config = m_container->GetMeetingConfig();
  const ServerParam* server = config->ReadServerParam(kFilesServerKind);
  if (!server || server->lsAddress.empty()) return false;
  const std::string address = FirstAddressLink(*server);
  if (address.empty()) return false;

  RoomInfo room;
  if (const RoomInfo* stored = config->ReadRoomInfo()) room = *stored;
  LoginParam login;
  if (const LoginParam* stored = config->ReadLoginParam()) login = *stored;
  std::string localNode;
  if (const LocalDoMainInfo* domain = config->ReadLocalDoMainInfo()) localNode = domain->strLocalNodeID;
  const ProductInfo* product = KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef();
  const int32_t terminalType = product ? product->nTerminalType2 : 0;
  // The user name, token and room password go to the file server only, never to a log.
  const std::string token = Narrow(login.token);
  const std::string roomPassword = Narrow(login.room_password);
  const HRESULT hr = m_fileManager->Login(uint16_t(server->nAppID), address.c_str(), room.strRoomNodeID.c_str(),
                                          terminalType, room.dwRoomID, login.account_type, localNode.c_str(),
                                          login.user_name.c_str(), token.c_str(), roomPassword.c_str(), token.c_str(),
                                          this);
  return hr == 0;
}

void FileShareComponent::LogoutFileServer() {
  ENTER("LogoutFileServer");
  if (!m_fileManager) return;
  // A switched meeting whose source had no manager made its own, and logs it out; a
  // borrowed one only drops the reference taken in Init.
  if (!m_borrowed) m_fileManager->Logout();
  m_fileManager->Release();
  m_fileManager = nullptr;
  m_borrowed = false;
}

HRESULT FileShareComponent::InitWBComponent() {
  ENTER("InitWBComponent");
  const ProductInfo* product = KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef();
  if (!m_factory || !m_fileManager || !product || !product->roomConfig.bEnableWB) return 0;
  HRESULT hr = m_factory->CreateComponent(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard, nullptr,
                                          reinterpret_cast<void**>(&m_whiteBoard));
  if (FAILED(hr) || !m_whiteBoard) {
    m_whiteBoard = nullptr;
    KQ_LOG("Create MultiWhiteBoard Component Failed.\n");
    return FAILED(hr) ? hr : E_FAIL;
  }
  KQ_LOG("Create MultiWhiteBoard Component success.\n");
  hr = m_whiteBoard->Initialize(m_container->SessionManager(), m_fileManager);
  if (FAILED(hr)) {
    KQ_LOG("Initialize MultiWhiteBoard Failed.\n");
    return hr;
  }
  hr = m_factory->CreateComponent(CLSID_MultiWBGraphicsHelper, IID_IMultiWBGraphicsHelper, nullptr,
                                  reinterpret_cast<void**>(&m_graphics));
  if (FAILED(hr) || !m_graphics) {
    m_graphics = nullptr;
    KQ_LOG("Create MultiWBGraphicsHelper Component Failed.\n");
    return FAILED(hr) ? hr : E_FAIL;
  }
  return m_graphics->Initialize(m_whiteBoard);
}

bool FileShareComponent::LoginWBServer(const std::wstring& workFolder,
                                       multiwhiteboard::IMultiWhiteBoardNotify* notify) {
  ENTER("LoginWBServer");
  if (workFolder.empty()) {
    KQ_LOG("FileShareComponent::LoginFileComponent workFolder invalid.\n");
    return false;
  }
  if (!notify) {
    KQ_LOG("FileShareComponent::LoginFileComponent notify == nullptr.\n");
    return false;
  }
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const ServerParam* server = config ? config->ReadServerParam(kWBDocServerKind) : nullptr;
  const std::string address = server ? FirstAddressLink(*server) : std::string();
  if (address.empty()) {
    KQ_LOG("FileShareComponent::LoginFileComponent No Login Address.\n");
    return false;
  }
  if (!m_whiteBoard && (FAILED(InitWBComponent()) || !m_whiteBoard)) {
    KQ_LOG("FileShareComponent::LoginFileComponent Fail.\n");
    return false;
  }
  const std::wstring folder = JoinFolder(workFolder, L"~fmwb.tmp\\");
  FolderRecord folders;
  if (const FolderRecord* current = config->ReadFolderRecord()) folders = *current;
  folders.strWhiteboardFolder = folder;
  config->WriteFolderRecord(folders);
  const GUID parent = m_container->LastDocumentId();
  m_whiteBoard->SetParentGuid(&parent);
  MeetingUserManager* users = m_container->GetUserManager();
  const HRESULT hr =
      m_whiteBoard->Create(kWhiteBoardShared, server->guid, users ? users->GetLocalUserID() : 0,
                           uint32_t(server->nCheckCode), uint16_t(server->nAppID), address.c_str(), folder.c_str(), notify);
  return hr == 0;
}

void FileShareComponent::LogoutWBServer() {
  ENTER("LogoutWBServer");
  if (m_graphics) {
    m_graphics->Release();
    m_graphics = nullptr;
  }
  if (m_whiteBoard) {
    m_whiteBoard->Destroy();
    m_whiteBoard->Release();
    m_whiteBoard = nullptr;
  }
}

HRESULT FileShareComponent::InitRemoteFileConvertComponent() {
  ENTER("InitRemoteFileConvertComponent");
  HRESULT hr = m_factory ? m_factory->CreateComponent(CLSID_RemoteFileConvert, IID_IRemoteFileConvert, nullptr,
                                                      reinterpret_cast<void**>(&m_converter))
                         : E_POINTER;
  if (FAILED(hr) || !m_converter) {
    m_converter = nullptr;
    KQ_LOG("CConfDataContainer::InitRemoteFileConvertComponent failed2.\n");
    return FAILED(hr) ? hr : E_FAIL;
  }
  hr = m_converter->Initialize(m_fileManager);
  if (FAILED(hr)) KQ_LOG("FileShareComponent::InitRemoteFileConvertComponent failed.\n");
  return hr;
}

HRESULT FileShareComponent::ReName(const GUID* guid, const wchar_t* name) {
  ENTER("ReName");
  return m_fileManager ? m_fileManager->Rename(guid, name) : E_FAIL;
}

HRESULT FileShareComponent::DelFile(const GUID* guid) {
  ENTER("DelFile");
  return m_fileManager ? m_fileManager->DeleteFile(guid) : E_FAIL;
}

HRESULT FileShareComponent::DelDir(const GUID* guid) {
  ENTER("DelDir");
  return m_fileManager ? m_fileManager->DeleteDir(guid) : E_FAIL;
}

HRESULT FileShareComponent::AddDir(const GUID* guid, const GUID* parent, const wchar_t* name) {
  ENTER("AddDir");
  return m_fileManager ? m_fileManager->AddDir(guid, parent, name) : E_FAIL;
}

void FileShareComponent::AddEntry(const WFILELISTITEM* item) {
  if (item && m_container) m_container->AddFile(*item);
}

void FileShareComponent::RemoveEntry(const GUID& guid) {
  if (!m_container) return;
  m_container->FileList().remove_if([&](const WFILELISTITEM& entry) { return SameGuid(entry.guidFile, guid); });
}

void FileShareComponent::OnAddFile(const WFILELISTITEM* file) {
  ENTER("OnAddFile");
  AddEntry(file);
  m_observers.Notify([file](IFileShareComponentNotify* observer) { observer->OnAddFile(file); });
  if (file && m_whiteBoard && file->wFileType == WFILELISTITEM::kDocumentFileType)
    m_whiteBoard->SetParentGuid(&file->guidFile);
}

void FileShareComponent::OnDelFile(const GUID& guid) {
  ENTER("OnDelFile");
  RemoveEntry(guid);
  m_observers.Notify([&guid](IFileShareComponentNotify* observer) { observer->OnDelFile(guid); });
}

void FileShareComponent::OnAddDir(const WFILELISTITEM* dir) {
  ENTER("OnAddDir");
  AddEntry(dir);
  m_observers.Notify([dir](IFileShareComponentNotify* observer) { observer->OnAddDir(dir); });
}

void FileShareComponent::OnDelDir(const GUID& guid) {
  ENTER("OnDelDir");
  RemoveEntry(guid);
  m_observers.Notify([&guid](IFileShareComponentNotify* observer) { observer->OnDelDir(guid); });
}

void FileShareComponent::OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) {
  ENTER("OnRenameRep");
  if (uint16_t(result) == 0 && name && m_container)
    for (WFILELISTITEM& entry : m_container->FileList())
      if (SameGuid(entry.guidFile, guid)) {
        std::wcsncpy(entry.szFileDisplayName, name, WFILELISTITEM::kNameChars - 1);
        entry.szFileDisplayName[WFILELISTITEM::kNameChars - 1] = L'\0';
        break;
      }
  m_observers.Notify([&](IFileShareComponentNotify* observer) { observer->OnRenameRep(guid, name, result); });
}

void FileShareComponent::OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) {
  ENTER("OnMoveFileRep");
  if (uint16_t(result) == 0 && m_container)
    for (WFILELISTITEM& entry : m_container->FileList())
      if (SameGuid(entry.guidFile, guid)) {
        entry.guidParent = parentGuid;
        break;
      }
  m_observers.Notify([&](IFileShareComponentNotify* observer) { observer->OnMoveFileRep(guid, parentGuid, result); });
}

void FileShareComponent::OnLoginResult(uint32_t userId, uint8_t right, uint8_t saveInServer, uint32_t error) {
  ENTER("OnLoginResult");
  KQ_LOG("result %d, userid %d, user_right %d, is_enable_save_in_server %d.\n", int(error), int(userId), int(right),
         int(saveInServer));
  if (m_loginResult != -1) return;
  m_loginResult = int32_t(error);
  m_observers.Notify([error](IFileShareComponentNotify* observer) { observer->OnLoginResult(error); });
}

}  // namespace meetingcore
