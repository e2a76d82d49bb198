#include "ui/bridges/adaptors/FileManagerAdaptor.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "base/charset.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "platform/main_loop.h"
#include "ui/bridges/conversions/FileListConversions.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/bridges/conversions/StringBridging.h"

namespace {

constexpr HRESULT kNoManager = static_cast<HRESULT>(0x80004005);
constexpr HRESULT kBadArgument = static_cast<HRESULT>(0x80070057);
constexpr HRESULT kNoPointer = static_cast<HRESULT>(0x80004003);

struct Route {
  std::weak_ptr<FileTransferTarget> target;
  FileTransferTarget::Selector action = nullptr;
};

// Routes by id; a released adaptor erases its own, so late messages find nothing.
struct RouteTable {
  std::mutex lock;
  std::map<uint64_t, Route> routes;  // guarded by lock
  uint64_t nextId = 1;               // guarded by lock
};
RouteTable& Routes() {
  static RouteTable table;
  return table;
}

void Deliver(const Route& route, const std::shared_ptr<NSArray>& message) {
  auto target = route.target.lock();
  if (target && route.action) ((*target).*(route.action))(message);
}

// UTF-32 with its terminating zero, (length + 1) characters.
std::wstring Wide(const NSString* text) {
  std::string utf8;
  NSStringToStdString(text, utf8);
  std::wstring wide(utf8.size() + 1, L'\0');
  if (WBASELIB::Utf8ToWide(utf8.c_str(), wide.data(), uint32_t(wide.size())) == 0) return std::wstring(1, L'\0');
  wide.resize(std::wcslen(wide.c_str()));
  return wide;
}

}  // namespace

int FileTransferMsgCallBack(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                            const WBASE_NOTIFY* /*notify*/) {
  if (message != FileManagerAdaptor::kTransferMessage) return 0;
  Route route;
  {
    RouteTable& table = Routes();
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.routes.find(user);
    if (found == table.routes.end()) return 0;
    route = found->second;
  }
  if (route.target.expired() || !route.action) return 0;
  auto array = NSArray::with({NSNumber::numberWithInteger(FileManagerAdaptor::kTransferMessage),
                              NSNumber::numberWithInteger(static_cast<long long>(param1)),
                              NSNumber::numberWithInteger(static_cast<long long>(param2)),
                              NSNumber::numberWithInteger(reserved)});
  platform::MainLoop& loop = platform::ProcessMainLoop();
  if (loop.IsMainThread()) {
    Deliver(route, array);
  } else {
    // Never wait for the main thread: it may be inside the manager (StopFile) now.
    loop.Post([route, array] { Deliver(route, array); });
  }
  return 1;
}

FileManagerAdaptor::FileManagerAdaptor() : m_pFileManager([] {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  return container ? container->GetFileManager() : nullptr;
}()) {}

FileManagerAdaptor::~FileManagerAdaptor() {
  RouteTable& table = Routes();
  std::lock_guard<std::mutex> hold(table.lock);
  for (uint64_t id : m_routes) table.routes.erase(id);
}

long FileManagerAdaptor::AddDir(const NSString* guid, const NSString* guidParent, const NSString* displayName) {
  if (!m_pFileManager) return kNoManager;
  GUID folder{}, parent{};
  if (!NSStringToGuid(guid, folder) || !NSStringToGuid(guidParent, parent)) return kBadArgument;
  return m_pFileManager->AddDir(&folder, &parent, Wide(displayName).c_str());
}

long FileManagerAdaptor::DeleteDir(const NSString* guid) {
  if (!m_pFileManager) return kNoManager;
  GUID folder{};
  if (!NSStringToGuid(guid, folder)) return kBadArgument;
  return m_pFileManager->DeleteDir(&folder);
}

long FileManagerAdaptor::DeleteFile(const NSString* guid) {
  if (!m_pFileManager) return kNoManager;
  GUID file{};
  if (!NSStringToGuid(guid, file)) return kBadArgument;
  return m_pFileManager->DeleteFile(&file);
}

long FileManagerAdaptor::Rename(const NSString* guid, const NSString* displayName) {
  if (!m_pFileManager) return kNoManager;
  GUID item{};
  if (!NSStringToGuid(guid, item)) return kBadArgument;
  return m_pFileManager->Rename(&item, Wide(displayName).c_str());
}

long FileManagerAdaptor::MoveFile(const NSString* guid, const NSString* guidParent) {
  if (!m_pFileManager) return kNoManager;
  GUID file{}, parent{};
  if (!NSStringToGuid(guid, file) || !NSStringToGuid(guidParent, parent)) return kBadArgument;
  return m_pFileManager->MoveFile(&file, &parent);
}

unsigned long FileManagerAdaptor::Start(const std::weak_ptr<FileTransferTarget>& target,
                                        FileTransferTarget::Selector action,
                                        uint32_t (*start)(IFileManager&, const WBASE_NOTIFY&, void*), void* context) {
  uint64_t id = 0;
  {
    RouteTable& table = Routes();
    std::lock_guard<std::mutex> hold(table.lock);
    id = table.nextId++;
    table.routes[id] = Route{target, action};
  }
  m_routes.push_back(id);
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &FileTransferMsgCallBack;
  notify.nMessage = kTransferMessage;
  notify.nUserData = id;
  return start(*m_pFileManager, notify, context);
}

unsigned long FileManagerAdaptor::StartSendFile(const NSString* guid, const NSString* filePath,
                                                const NSString* mainFileName,
                                                const std::weak_ptr<FileTransferTarget>& target,
                                                FileTransferTarget::Selector action) {
  if (!m_pFileManager) return 0;
  struct Args {
    GUID guid{};
    std::wstring path, name;
  } args{{}, Wide(filePath), Wide(mainFileName)};
  if (!NSStringToGuid(guid, args.guid)) return 0;
  return Start(target, action, [](IFileManager& manager, const WBASE_NOTIFY& notify, void* context) {
    auto& a = *static_cast<Args*>(context);
    return manager.StartSendFile(&a.guid, a.path.c_str(), a.name.c_str(), &notify);
  }, &args);
}

unsigned long FileManagerAdaptor::StartSendFile2(const WFILELISTITEMObj* item, const NSString* filePath,
                                                 const NSString* mainFileName,
                                                 const std::weak_ptr<FileTransferTarget>& target,
                                                 FileTransferTarget::Selector action) {
  if (!m_pFileManager) return 0;
  struct Args {
    WFILELISTITEM record;
    std::wstring path, name;
  };
  // The record is 10 KiB of text fields: keep it off the stack of the caller's thread.
  auto args = std::make_unique<Args>();
  if (!WFileListItemObjToFileListItem(item, args->record)) return 0;
  args->path = Wide(filePath);
  args->name = Wide(mainFileName);
  return Start(target, action, [](IFileManager& manager, const WBASE_NOTIFY& notify, void* context) {
    auto& a = *static_cast<Args*>(context);
    return manager.StartSendFile2(&a.record, a.path.c_str(), a.name.c_str(), &notify);
  }, args.get());
}

unsigned long FileManagerAdaptor::StartRecvFile(const NSString* guid, uint32_t checkCode, uint16_t applicationID,
                                                const NSString* serverAddrLink, const NSString* filePath,
                                                const NSString* fileName, bool append,
                                                const std::weak_ptr<FileTransferTarget>& target,
                                                FileTransferTarget::Selector action) {
  if (!m_pFileManager) return 0;
  struct Args {
    GUID guid{};
    uint32_t checkCode;
    uint16_t appId;
    std::string link;
    std::wstring folder, name;
    uint8_t append;
  } args{{}, checkCode, applicationID, {}, Wide(filePath), Wide(fileName), uint8_t(append ? 1 : 0)};
  if (!NSStringToGuid(guid, args.guid)) return 0;
  NSStringToStdString(serverAddrLink, args.link);
  return Start(target, action, [](IFileManager& manager, const WBASE_NOTIFY& notify, void* context) {
    auto& a = *static_cast<Args*>(context);
    return manager.StartRecvFile(&a.guid, a.checkCode, a.appId, a.link.c_str(), a.folder.c_str(), a.name.c_str(),
                                 a.append, &notify);
  }, &args);
}

long FileManagerAdaptor::GetFileSrvInfo(uint32_t transferId, long* checkCode, long* applicationID,
                                        NSMutableString* serverAddrLink, long size) {
  if (!m_pFileManager) return kNoManager;
  uint32_t code = checkCode ? static_cast<uint32_t>(*checkCode) : 0;
  uint16_t app = applicationID ? static_cast<uint16_t>(*applicationID) : 0;
  char link[256] = {};
  const uint32_t capacity = size <= 0 ? 0 : static_cast<uint32_t>(std::min<long>(size, sizeof link));
  const HRESULT result = m_pFileManager->GetFileSrvInfo(transferId, &code, &app, link, capacity);
  link[sizeof link - 1] = '\0';
  if (checkCode) *checkCode = code;
  if (applicationID) *applicationID = app;
  if (result == 0 && serverAddrLink) serverAddrLink->setString(link);
  return result;
}

unsigned long FileManagerAdaptor::GetSubFileCount(uint32_t transferId) {
  return m_pFileManager ? m_pFileManager->GetSubFileCount(transferId) : 0;
}

long FileManagerAdaptor::GetSubFileInfo(uint32_t transferId, uint32_t fileIndex, SubFileObj* subFile) {
  if (!m_pFileManager) return kNoManager;
  if (!subFile) return kNoPointer;
  auto info = std::make_unique<SubFileInfo>();  // a 16 KiB path field
  SubFileObjToSubFileInfo(subFile, *info);
  const HRESULT result = m_pFileManager->GetSubFileInfo(transferId, fileIndex, info.get());
  if (result == 0) SubFileInfoToSubFileObj(*info, subFile);
  return result;
}

long FileManagerAdaptor::TransferSubFile(uint32_t transferId, uint32_t fileIndex, uint32_t range, bool limitRange) {
  return m_pFileManager ? m_pFileManager->TransferSubFile(transferId, fileIndex, range, limitRange ? 1 : 0)
                        : kNoManager;
}

long FileManagerAdaptor::StopFile(uint32_t transferId) {
  return m_pFileManager ? m_pFileManager->StopFile(transferId) : kNoManager;
}

long FileManagerAdaptor::GetProgress(uint32_t transferId, long* totalBytes, long* transferedBytes) {
  if (!m_pFileManager) return kNoManager;
  uint32_t total = totalBytes ? static_cast<uint32_t>(*totalBytes) : 0;
  uint32_t done = transferedBytes ? static_cast<uint32_t>(*transferedBytes) : 0;
  const HRESULT result = m_pFileManager->GetProgress(transferId, &total, &done);
  if (totalBytes) *totalBytes = total;
  if (transferedBytes) *transferedBytes = done;
  return result;
}

long FileManagerAdaptor::GetFileUrl(uint32_t transferId, NSMutableString* fileUrl, long size) {
  if (!m_pFileManager) return kNoManager;
  if (size <= 0) return kBadArgument;
  std::wstring url(static_cast<size_t>(size) + 1, L'\0');
  const HRESULT result = m_pFileManager->GetFileUrl(transferId, url.data(), static_cast<uint32_t>(size));
  url.resize(std::wcslen(url.c_str()));
  if (result == 0 && fileUrl) {
    // The answer replaces the string whole: an empty or unreadable URL must not leave
    // the one an earlier call put there.
    fileUrl->setString(std::string_view());
    WStringToNSString(url, fileUrl);
  }
  return result;
}

unsigned long FileManagerAdaptor::GetErrorCode(uint32_t transferId) {
  return m_pFileManager ? m_pFileManager->GetErrorCode(transferId) : static_cast<unsigned long>(kNoManager) & 0xFFFFFFFFu;
}

bool FileManagerAdaptor::EnableSaveFileInServer() {
  return m_pFileManager && m_pFileManager->EnableSaveFileInServer() != 0;
}

long FileManagerAdaptor::Refresh() { return m_pFileManager ? m_pFileManager->Refresh() : kNoManager; }
