#pragma once
// A room file manager that writes down the transfer calls the board file manager makes
// and answers what the test sets; the list operations stay refused. Calls may come from
// several threads, so the record is guarded.
#include <atomic>
#include <cwchar>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/Utf16Text.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "tests/support/FileManagerStubs.h"

namespace wbtest {

class WBRoomFileRecorder final : public testsupport::FileManagerStubs {
 public:
  uint32_t nextId = 0x10001;  // ids handed out by the Start calls; 0 refuses
  uint8_t saveAllowed = 1;
  std::wstring subFilePath;  // what GetSubFileInfo answers; empty: it fails
  uint32_t total = 1000, done = 250;
  std::atomic<int> progressFailures{0};  // GetProgress calls still to fail
  std::string link = "tcp://127.0.0.1:7000";
  WFILELISTITEM lastItem{};
  // Run inside each transfer call, on the caller's thread.
  std::function<void()> duringCall;

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Initialize(ISessionManager2*, const wchar_t*, const wchar_t*) override { return S_OK; }
  HRESULT Login(uint16_t, const char*, const char*, int32_t, uint32_t, int32_t, const char*, const wchar_t*,
                const char*, const char*, const char*, IFileListNotify*) override {
    return E_FAIL;
  }
  HRESULT Logout() override { return S_OK; }

  uint32_t StartSendFile(const GUID* guid, const wchar_t* path, const wchar_t* mainName,
                         const WBASE_NOTIFY* notify) override {
    Note("StartSendFile", G(*guid), U(path), mainName ? "main" : "0", notify ? notify->nMessage : 0);
    return nextId;
  }
  uint32_t StartSendFile2(const WFILELISTITEM* item, const wchar_t* path, const wchar_t* mainName,
                          const WBASE_NOTIFY* notify) override {
    lastItem = *item;
    Note("StartSendFile2", G(item->guidFile), U(path), mainName ? "main" : "0", notify ? notify->nMessage : 0);
    return nextId;
  }
  uint32_t StartSendFile3(const GUID* guid, const GUID* parent, const wchar_t* path, const wchar_t* displayName,
                          uint8_t save, const char* format, uint16_t quality, const WBASE_NOTIFY* notify) override {
    if (notify != nullptr) {
      std::lock_guard<std::mutex> lock(m_mutex);
      lastNotify = *notify;
      lastGuid = *guid;
    }
    Note("StartSendFile3", G(*parent), U(path), U(displayName), int(save), format, quality,
         notify ? notify->nMessage : 0);
    return nextId;
  }
  HRESULT CancelSendFile(const GUID* guid) override {
    Note("CancelSendFile", G(*guid));
    return S_OK;
  }
  // Conversion states answered by GetConvertInfo, oldest first.
  void QueueConvertState(uint32_t status) {
    FileConvertInfo info;
    info.dwConvertStatus = status;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_convertStates.push_back(info);
  }
  HRESULT GetConvertInfo(uint32_t id, FileConvertInfo* info) override {
    Note("GetConvertInfo", id);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_convertStates.empty()) return E_FAIL;
    *info = m_convertStates.front();
    m_convertStates.erase(m_convertStates.begin());
    return S_OK;
  }
  // The notify and file GUID of the last StartSendFile3.
  WBASE_NOTIFY LastNotify() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return lastNotify;
  }
  GUID LastGuid() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return lastGuid;
  }
  uint32_t StartRecvFile(const GUID* guid, uint32_t checkCode, uint16_t appId, const char* addrLink,
                         const wchar_t* folder, const wchar_t* fileName, uint8_t append,
                         const WBASE_NOTIFY* notify) override {
    Note("StartRecvFile", G(*guid), checkCode, appId, addrLink, U(folder), fileName ? "name" : "0", int(append),
         notify ? notify->nMessage : 0);
    return nextId;
  }
  HRESULT TransferSubFile(uint32_t id, uint32_t index, uint32_t range, uint8_t limit) override {
    Note("TransferSubFile", id, index, range, int(limit));
    return S_OK;
  }
  HRESULT StopFile(uint32_t id) override {
    Note("StopFile", id);
    return S_OK;
  }
  HRESULT GetSubFileInfo(uint32_t id, uint32_t index, SubFileInfo* info) override {
    Note("GetSubFileInfo", id, index);
    if (subFilePath.empty() || subFilePath.size() >= SubFileInfo::kPathChars) return E_FAIL;
    std::wmemcpy(info->wszPath, subFilePath.c_str(), subFilePath.size() + 1);
    return S_OK;
  }
  HRESULT GetProgress(uint32_t id, uint32_t* t, uint32_t* d) override {
    Note("GetProgress", id);
    *t = total;
    *d = done;
    if (progressFailures > 0) {
      --progressFailures;
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT GetFileSrvInfo(uint32_t id, uint32_t* checkCode, uint16_t* appId, char* addrLink,
                         uint32_t capacity) override {
    Note("GetFileSrvInfo", id);
    *checkCode = 77;
    *appId = 9;
    if (link.size() < capacity) std::memcpy(addrLink, link.c_str(), link.size() + 1);
    return S_OK;
  }
  HRESULT GetFileUrl(uint32_t id, wchar_t*, uint32_t capacity) override {
    Note("GetFileUrl", id, capacity);
    return S_OK;
  }
  uint8_t EnableSaveFileInServer() override { return saveAllowed; }

 private:
  static std::string G(const GUID& guid) { return multiwhiteboard::WBGuidText(guid); }
  static std::string U(const wchar_t* text) {
    std::string out;
    if (text != nullptr) WBASELIB::WideToUtf8String(text, &out);
    return out;
  }
  template <class... T>
  void Note(const char* name, T... v) {
    std::ostringstream os;
    os << name;
    ((os << ' ' << v), ...);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_calls.push_back(os.str());
    }
    if (duringCall) duringCall();
  }

  std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::vector<FileConvertInfo> m_convertStates;
  WBASE_NOTIFY lastNotify{};
  GUID lastGuid{};
};

}  // namespace wbtest
