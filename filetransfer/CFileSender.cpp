#include "filetransfer/CFileSender.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "base/folders.h"
#include "filetransfer/CFileSendChannel.h"
#include "filetransfer/FileMPLog.h"
#include "filetransfer/FileChannelMsg.h"
#include "filetransfer/FileTransferErrors.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using filetransfer::CreateDir;
using filetransfer::FileMPLog;
namespace fs = std::filesystem;

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = char(std::tolower(uint8_t(c)));
  return text;
}

}  // namespace

CFileSender::~CFileSender() {
  m_stopFlag = true;
  StopThread();
  m_encryptThread.Stop();
  if (!m_sendFolder.empty()) WBASELIB::RemoveDirectoryRecursive(m_sendFolder.c_str());
}

HRESULT CFileSender::StartSend(const GUID& guid, uint32_t fileId, uint32_t userId, uint32_t checkCode, uint16_t appId,
                               const char* addrLink, uint8_t compress, const char* path, const char* mainFileName,
                               const WBASE_NOTIFY& notify) {
  if (!path || !addrLink) return E_POINTER;
  std::string folder = path;
  std::error_code ec;
  if (fs::is_regular_file(fs::path(path), ec)) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) {
      FileMPLog("CFileSender::Start return E_INVALIDARG.\n");
      return E_INVALIDARG;
    }
    m_sendFileName = folder.substr(slash + 1);
    folder = folder.substr(0, slash + 1);
  } else {
    m_sendFileName.clear();
  }
  m_mainFileName = mainFileName ? mainFileName : "";
  m_compress = compress;
  FileMPLog("Start Send File,FileID = %d,UserID = %d.\n", int(fileId), int(userId));
  return CFileTransfer::Start(guid, fileId, userId, checkCode, appId, addrLink, folder.c_str(), notify);
}

bool CFileSender::AddSubFile(const std::string& relative, uintmax_t fileSize) {
  // Sizes travel in 32 bits and the count and indices in 16: a larger file or folder
  // cannot be described.
  if (fileSize > UINT32_MAX || uintmax_t(m_totalSize) + fileSize > UINT32_MAX || m_subFiles.size() >= 0xFFFF) {
    FileMPLog("MakeSubFileList too large:%s.\n", relative.c_str());
    m_tooLarge = true;
    return false;
  }
  const uint32_t size = uint32_t(fileSize);
  SubFileItem item;
  item.dwSize = size;
  // An empty file has no gzip copy (compressing nothing is a failed task): it goes plain.
  item.bCompressed = m_compress && size != 0 ? 1 : 0;
  item.bReady = item.bCompressed ? 0 : 1;
  item.bMainFile = SameIgnoringCase(relative, m_mainFileName) ? 1 : 0;
  item.name = m_sendFileName.empty() ? LowerCase(relative) : relative;
  m_subFiles.push_back(item);
  m_localNames.push_back(relative);
  m_done.push_back(false);
  m_plainSizes.push_back(size);
  m_totalSize += size;
  return true;
}

void CFileSender::WalkFolder(const std::string& relative) {
  const std::string folder = m_folder + relative;
  FileMPLog("FindFile path:%s.\n", folder.c_str());
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    FileMPLog("FindFile opendir error!.\n");
    return;
  }
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> folders;
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string rel = relative + name;
    // Links are not followed: an upload never leaves the folder's own tree.
    const fs::file_status status = fs::symlink_status(m_folder + rel, ec);
    if (ec) continue;
    if (status.type() == fs::file_type::symlink) {
      FileMPLog("FindFile skip link:%s.\n", rel.c_str());
    } else if (status.type() == fs::file_type::regular) {
      const uintmax_t size = fs::file_size(m_folder + rel, ec);
      if (!ec && !AddSubFile(rel, size)) return;
    } else if (status.type() == fs::file_type::directory) {
      folders.push_back(rel + "/");
    }
  }
  for (const std::string& sub : folders) {
    if (m_tooLarge) return;
    WalkFolder(sub);
  }
}

bool CFileSender::NamesAreDistinct() const {
  // Names go lower case on the wire: two files that differ only in case would travel as
  // one, and the server would keep one of them.
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < m_subFiles.size(); ++i) {
    const auto [it, fresh] = seen.emplace(m_subFiles[i].name, i);
    if (fresh) continue;
    FileMPLog("MakeSubFileList names differ only in case:%s,%s.\n", m_localNames[it->second].c_str(),
              m_localNames[i].c_str());
    return false;
  }
  return true;
}

bool CFileSender::MakeSubFileList() {
  FileMPLog("CFileSender::MakeSubFileList.\n");
  if (!m_subFiles.empty()) {
    Fail(filetransfer::kTransferBadGrant);
    return false;
  }
  FileMPLog("m_strSendFileName :%s.\n", m_sendFileName.c_str());
  FileMPLog("m_strFilePath    :%s.\n", m_folder.c_str());
  m_totalSize = 0;
  m_finishedBytes = 0;
  m_tooLarge = false;
  m_localNames.clear();
  m_plainSizes.clear();
  m_done.clear();
  if (!m_sendFileName.empty()) {
    std::error_code ec;
    const std::string path = m_folder + m_sendFileName;
    const bool isFile = fs::is_regular_file(path, ec);
    const uintmax_t size = isFile ? fs::file_size(path, ec) : 0;
    FileMPLog("MakeSubFileList dwFileSize %d,isFile %d.\n", int(size), int(isFile));
    if (isFile && !ec) AddSubFile(m_sendFileName, size);
  } else {
    WalkFolder("");
  }
  if (m_subFiles.empty() || m_tooLarge || !NamesAreDistinct()) {
    Fail(filetransfer::kTransferNothingToSend);
    return false;
  }
  int lastMain = -1;
  for (size_t i = 0; i < m_subFiles.size(); ++i) {
    m_subFiles[i].dwIndex = uint32_t(i);
    if (m_subFiles[i].bMainFile) lastMain = int(i);
  }
  m_mainFileName = m_subFiles[lastMain >= 0 ? size_t(lastMain) : 0].name;
  return true;
}

bool CFileSender::CreateSession() {
  if (m_controlSession != 0) {
    FileMPLog("The session already exists %d.\n", int(m_controlSession));
    if (m_subFiles.empty() && !MakeSubFileList()) return false;
  } else {
    if (!CFileTransfer::CreateSession()) return false;
    FileMPLog("CFileSender::CreateSession %d.\n", int(m_controlSession));
    if (m_subFiles.empty() && !MakeSubFileList()) return false;
  }
  if (m_compress && !PrepareCompression()) return false;
  if (m_loggedIn) SendNextFile();
  return !m_taskFailed;
}

bool CFileSender::PrepareCompression() {
  FileMPLog("m_bEncryptFlag != FILE_ENCRYPT_NONE.\n");
  m_sendFolder = MakeScratchFolder("Send");
  if (CreateDir(m_sendFolder) != 0) {
    Fail(filetransfer::kTransferTaskFailed);
    return false;
  }
  m_encryptThread.SetOwnerQueue(&m_pool, &m_queue, reinterpret_cast<uint64_t>(this));
  m_encryptThread.Start(kMsgFileTask);
  for (size_t i = 0; i < m_subFiles.size() && !m_taskFailed; ++i) {
    const SubFileItem& item = m_subFiles[i];
    if (item.bReady || !item.bCompressed || Complete(item)) continue;
    const std::string output = m_sendFolder + item.name;
    const size_t slash = output.rfind('/');
    if (item.name.find('/') != std::string::npos && CreateDir(output.substr(0, slash + 1)) != 0) {
      Fail(filetransfer::kTransferTaskFailed);
      return false;
    }
    m_encryptThread.AddTask(int(i), m_folder + m_localNames[i], output, -1);
  }
  RaisePriorities();
  return true;
}

void CFileSender::RaisePriorities() {
  if (!m_compress || m_requestedIndex >= m_subFiles.size()) return;
  const uint32_t r = m_requestedIndex;
  if (!m_subFiles[r].bReady) m_encryptThread.SetTaskPriority(int(r), 100);
  const uint32_t range = m_range;
  for (uint32_t j = 1; j <= range && j < 100; ++j) {
    if (r + j < m_subFiles.size() && !m_subFiles[r + j].bReady) m_encryptThread.SetTaskPriority(int(r + j), 100 - int(j));
    if (r >= j && !m_subFiles[r - j].bReady) m_encryptThread.SetTaskPriority(int(r - j), 100 - int(j));
  }
}

int CFileSender::GetTaskPriority(uint32_t index) { return m_encryptThread.GetTaskPriority(int(index)); }

void CFileSender::OnSessionCreated(uint16_t session) {
  if (session != m_controlSession) return;
  FileMPLog("CFileSender::OnSessionCreated:%d.\n", int(session));
  m_processor.WriteSendLoginReq(m_userId, m_checkCode, m_guid, m_totalSize, uint16_t(m_subFiles.size()),
                                m_mainFileName.empty() ? nullptr : m_mainFileName.c_str(), session);
}

void CFileSender::OnSessionClosed(uint16_t session) {
  if (session != m_controlSession) return;
  m_sessionManager->CloseSession(session);
  m_controlSession = 0;
  m_loggedIn = 0;
  if (!m_finished) Fail(filetransfer::kTransferSessionLost);
}

void CFileSender::OnSessionSendReady(uint16_t session) {
  if (session == m_controlSession) SendNextFile();
}

void CFileSender::OnSessionCreateFailed(uint16_t session) {
  if (session != m_controlSession) return;
  m_sessionManager->CloseSession(session);
  m_controlSession = 0;
  Fail(filetransfer::kTransferNoControlSession);
}

bool CFileSender::OnBye(uint32_t, uint32_t, uint16_t session) {
  if (session != m_controlSession) return false;
  if (!m_finished) Fail(filetransfer::kTransferSessionLost);
  return true;
}

bool CFileSender::OnSendLoginRep(uint32_t userId, uint32_t fileId, uint16_t result, const char* url,
                                 uint16_t session) {
  FileMPLog("CFileSender::OnSendLoginRep dwUserID %d,dwFileID %d,wResult %d,wSessionID %d.\n", int(userId),
            int(fileId), int(result), int(session));
  if (session != m_controlSession || m_loggedIn) return false;
  if (result != 0) {
    Fail(filetransfer::ErrorFromServerResult(result));
    return true;
  }
  if (url && *url) {
    m_url = url;
    Notify(FILEMP_EVENT_URL, 0);
  }
  m_loggedIn = 1;
  FileMPLog("CFileSender::OnSendLoginRep.\n");
  SendNextFile();
  return true;
}

void CFileSender::SendNextFile() {
  FileMPLog("CFileSender::SendNextFile m_nCurSendReqIndex %d,m_bFinished %d,m_mapChannel %d,m_bLogined %d.\n",
            int(m_curSendReq), int(m_finished), int(m_channels.size()), int(m_loggedIn));
  if (m_curSendReq != kNoIndex || m_finished || m_channels.size() >= 2 || !m_loggedIn || Failed()) {
    FileMPLog("CFileSender::SendNextFile return.\n");
    return;
  }
  const uint32_t count = uint32_t(m_subFiles.size());
  auto candidate = [&](uint32_t i) { return m_subFiles[i].dwChannelID == 0 && !Complete(m_subFiles[i]); };
  uint32_t chosen = kNoIndex;
  if (m_requestedIndex < count) {
    const uint32_t r = m_requestedIndex;
    if (candidate(r)) chosen = r;
    const uint32_t range = m_range;
    for (uint32_t j = 1; chosen == kNoIndex && j <= range; ++j) {
      if (r + j < count && candidate(r + j))
        chosen = r + j;
      else if (r >= j && candidate(r - j))
        chosen = r - j;
    }
  }
  if (chosen == kNoIndex) {
    m_requestedIndex = kNoIndex;
    for (uint32_t i = 0; i < count; ++i) {
      const SubFileItem& item = m_subFiles[i];
      if (!candidate(i) || !item.bReady) continue;
      // Only the one taken is logged: a line per complete sub file would grow with the
      // square of a folder's size.
      FileMPLog("CFileSender::SendNextFile dwChannelID:%d,%d,%d,%d,%d.\n", int(item.dwChannelID), int(i),
                int(item.dwSize), int(item.dwTransferred), int(item.bReady));
      chosen = i;
      break;
    }
  }
  if (chosen == kNoIndex) {
    bool allComplete = true;
    for (const SubFileItem& item : m_subFiles) allComplete = allComplete && Complete(item);
    if (m_channels.empty() && m_encryptThread.GetTaskCount() == 0 && allComplete) {
      m_finished = true;
      FileMPLog("CFileSender::SendNextFile Finished,FileID = %d.\n", int(m_fileId));
      Notify(FILEMP_EVENT_FINISHED, 0);
    }
    return;
  }
  if (m_requestedIndex == kNoIndex && m_limitToRange) {
    FileMPLog("CFileSender::SendNextFile m_dwTransferSubFileIndex == -1 FileID = %d.\n", int(m_fileId));
    return;
  }
  if (!m_subFiles[chosen].bReady) {
    FileMPLog("CFileSender::SendNextFile m_nCurSendReqIndex FileID:%d，m_nCurSendReqIndex=-1.\n", int(m_fileId));
    return;
  }
  m_curSendReq = chosen;
  FileMPLog("CFileSender::SendNextFile WriteSendReq FileID:%d,m_nCurSendReqIndex:%d,m_wSessionID:%d.\n",
            int(m_fileId), int(m_curSendReq), int(m_controlSession));
  if (FAILED(m_processor.WriteSendReq(m_subFiles[chosen], m_controlSession))) m_curSendReq = kNoIndex;
  FileMPLog("CFileSender::SendNextFile end. FileID:%d,m_wSessionID:%d.\n", int(m_fileId), int(m_controlSession));
}

std::string CFileSender::LocalPath(const SubFileItem& item) const {
  if (item.bCompressed) return m_sendFolder + item.name;
  return m_folder + m_localNames[item.dwIndex];
}

bool CFileSender::OnSendRep(uint32_t, uint32_t fileId, uint32_t channelId, uint32_t channelKey, uint16_t index,
                            uint16_t result, uint16_t session) {
  FileMPLog("CFileSender::OnSendRep dwFileID %d,dwChannelID %d,wResult %d.\n", int(fileId), int(channelId),
            int(result));
  if (session != m_controlSession || index != m_curSendReq || Failed()) {
    FileMPLog("CFileSender::OnSendRep Fail 1 %d,%d,%d,%d.\n", int(session), int(m_controlSession), int(index),
              int(m_curSendReq));
    return false;
  }
  if (result != 0) {
    Fail(filetransfer::ErrorFromServerResult(result));
    return true;
  }
  if (index >= m_subFiles.size() || channelId == 0 || FindChannel(channelId)) {
    FileMPLog("CFileSender::OnSendRep Fail 2.\n");
    Fail(filetransfer::kTransferBadGrant);
    return true;
  }
  SubFileItem& item = m_subFiles[index];
  auto* channel = new CFileSendChannel();
  if (!InitChannel(channel, channelId, channelKey, item.dwSize, LocalPath(item), 1)) {
    FileMPLog("CFileSender::OnSendRep Fail 4.\n");
    delete channel;
    Fail(filetransfer::kTransferBadGrant);
    return true;
  }
  item.dwChannelID = channelId;
  item.dwChannelKey = channelKey;
  m_curSendReq = kNoIndex;
  FileMPLog("CFileSender::OnSendRep.\n");
  SendNextFile();
  return true;
}

void CFileSender::FinishChannel(uint32_t channelId) {
  SubFileItem* item = FindSubFileByChannel(channelId);
  RemoveChannel(channelId);
  if (!item) return;
  item->dwChannelID = 0;
  item->dwTransferred = item->dwSize;
  m_done[item->dwIndex] = true;
  m_finishedBytes += item->dwSize;
  Notify(FILEMP_EVENT_SUBFILE_FINISHED, uint16_t(item->dwIndex));
}

void CFileSender::OnChannelFinished(uint32_t channelId) {
  FileMPLog("CFileSender::OnChannelFinished,%d.\n", int(channelId));
  if (!FindChannel(channelId)) return;
  FinishChannel(channelId);
  SendNextFile();
}

void CFileSender::OnChannelError(uint32_t channelId) {
  FileMPLog("CFileSender::OnChannelError %d.\n", int(channelId));
  if (!FindChannel(channelId)) return;
  // Bytes handed to a session that then failed may never have reached the server: only
  // its confirmation (5156) finishes a sub file, so a failed one is always sent again.
  SubFileItem* item = FindSubFileByChannel(channelId);
  RemoveChannel(channelId);
  if (item) item->dwChannelID = 0;
  SendNextFile();
}

void CFileSender::OnFileTaskComplete(uint32_t index) {
  if (index >= m_subFiles.size()) return;
  SubFileItem& item = m_subFiles[index];
  const std::string copy = m_sendFolder + item.name;
  std::error_code ec;
  const uintmax_t size = fs::file_size(copy, ec);
  if (ec || m_sendFolder.empty()) {
    OnFileTaskFailed(index);
    return;
  }
  m_totalSize = m_totalSize - item.dwSize + uint32_t(size);
  item.dwSize = uint32_t(size);
  item.bReady = 1;
  FileMPLog("CFileSender::OnFileTaskComplete %s, %d.\n", copy.c_str(), int(size));
  SendNextFile();
}

void CFileSender::OnFileTaskFailed(uint32_t index) {
  FileMPLog("CFileSender::OnFileTaskFailed:dwFileIndex %d.\n", int(index));
  m_taskFailed = true;
  // No further copies: what is queued goes with the failed transfer.
  m_encryptThread.Stop();
  Fail(filetransfer::kTransferTaskFailed);
}

void CFileSender::InternalTransferSubFile(uint32_t index) {
  if (index >= m_subFiles.size() || index == m_requestedIndex) return;
  m_requestedIndex = index;
  const SubFileItem& item = m_subFiles[index];
  if (m_loggedIn && item.dwChannelID == 0 && !Complete(item)) {
    std::vector<uint32_t> ids;
    for (const auto& [id, channel] : m_channels) ids.push_back(id);
    for (uint32_t id : ids) {
      SubFileItem* carried = FindSubFileByChannel(id);
      RemoveChannel(id);
      if (carried) carried->dwChannelID = 0;
    }
  }
  RaisePriorities();
  FileMPLog("CFileSender::InternalTransferSubFile.\n");
  SendNextFile();
}

void CFileSender::Stop(bool bye) {
  FileMPLog("CFileSender::Stop m_bFinished:%d.\n", int(m_finished));
  CFileTransfer::Stop(bye);
  m_encryptThread.Stop();
  std::lock_guard<std::mutex> hold(m_stateMutex);
  // The copies hold the user's data: they go with their folder. A restart makes new
  // ones of what it still has to send.
  if (!m_sendFolder.empty()) WBASELIB::RemoveDirectoryRecursive(m_sendFolder.c_str());
  m_sendFolder.clear();
  for (size_t i = 0; i < m_subFiles.size(); ++i) {
    SubFileItem& item = m_subFiles[i];
    if (m_done[i]) continue;
    item.dwChannelID = 0;
    item.dwTransferred = 0;
    if (item.bCompressed && item.bReady) {
      m_totalSize = m_totalSize - item.dwSize + m_plainSizes[i];
      item.dwSize = m_plainSizes[i];
      item.bReady = 0;
    }
  }
  m_taskFailed = false;
  m_curSendReq = kNoIndex;
  m_finished = false;
}
