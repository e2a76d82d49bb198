/*
 * Runs the receiving side of a transfer as a chain of callbacks. The control session logs in, the
 * login reply sizes the sub file lists, and RecvNextFile picks a sub file and asks for it. The
 * reply grants a channel id and key, UseGrant opens a channel with them, and the channel's end
 * leads back to RecvNextFile until no sub file is incomplete. Compressed sub files land in a
 * scratch folder first and are expanded by m_decryptThread. m_subFiles, m_localPaths and m_done
 * share one index, and m_curRecvReq holds the request now in flight.
 */
#include "filetransfer/CFileReceiver.h"

#include <cstdio>
#include <filesystem>

#include "base/WClock.h"
#include "base/folders.h"
#include "filetransfer/CFileRecvChannel.h"
#include "filetransfer/FileMPLog.h"
#include "filetransfer/FileChannelMsg.h"
#include "filetransfer/FileTransferErrors.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using filetransfer::CreateDir;
using filetransfer::FileMPLog;
namespace fs = std::filesystem;

namespace {

// True when a folder or file on the way from the folder to folder + name is a link: a
// link left in the user's folder must not carry a download elsewhere.
bool PassesThroughLink(const std::string& folder, const std::string& name) {
  std::error_code ec;
  size_t end = 0;
  // Tests each longer prefix in turn: for "a/b/c.txt" it looks at folder + "a", then "a/b", then
  // the whole name. symlink_status looks at the link itself, not its target, and a path that does
  // not exist yet is simply not a link.
  while (end != std::string::npos) {
    end = name.find('/', end == 0 ? 0 : end + 1);
    const std::string prefix = folder + name.substr(0, end);
    if (fs::symlink_status(prefix, ec).type() == fs::file_type::symlink) return true;
  }
  return false;
}

// The folder part of a path, with its '/'.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

CFileReceiver::~CFileReceiver() {
  // The worker and the expansion thread are stopped before the scratch folder is removed, so
  // neither is still using files in it.
  m_stopFlag = true;
  StopThread();
  m_decryptThread.Stop();
  if (!m_recvFolder.empty()) WBASELIB::RemoveDirectoryRecursive(m_recvFolder.c_str());
}

HRESULT CFileReceiver::StartRecv(const GUID& guid, uint32_t fileId, uint32_t userId, uint32_t checkCode,
                                 uint16_t appId, const char* addrLink, const char* folder, const char* saveName,
                                 uint8_t append, const WBASE_NOTIFY& notify) {
  if (!folder || !*folder) return E_POINTER;
  // A null or empty name leaves m_saveName alone, and the sub file then keeps the name the server
  // sends.
  if (saveName && *saveName) m_saveName = saveName;
  m_append = append;
  FileMPLog("Start Recv File,FileID = %d,UserID = %d.\n", int(fileId), int(userId));
  return CFileTransfer::Start(guid, fileId, userId, checkCode, appId, addrLink, folder, notify);
}

bool CFileReceiver::CreateSession() {
  // With a control session still open there is no need to log in again, so the work goes on with
  // the next sub file.
  if (m_controlSession != 0) {
    RecvNextFile();
    return true;
  }
  return CFileTransfer::CreateSession();
}

void CFileReceiver::OnSessionCreated(uint16_t session) {
  if (session != m_controlSession) return;
  m_processor.WriteRecvLoginReq(m_userId, m_checkCode, m_guid, session);
}

void CFileReceiver::OnSessionClosed(uint16_t session) {
  if (session != m_controlSession) return;
  m_sessionManager->CloseSession(session);
  // Cleared so that CreateSession opens a new session next time and late events for the old id no
  // longer match. Losing the session after everything has arrived is no error.
  m_controlSession = 0;
  m_loggedIn = 0;
  if (!m_finished) Fail(filetransfer::kTransferSessionLost);
}

void CFileReceiver::OnSessionSendReady(uint16_t session) {
  // A request refused by a full send window has left m_curRecvReq empty, so this call picks a sub
  // file again and resends.
  if (session == m_controlSession) RecvNextFile();
}

void CFileReceiver::OnSessionCreateFailed(uint16_t session) {
  if (session != m_controlSession) return;
  m_sessionManager->CloseSession(session);
  m_controlSession = 0;
  Fail(filetransfer::kTransferNoControlSession);
}

bool CFileReceiver::OnBye(uint32_t, uint32_t, uint16_t session) {
  if (session != m_controlSession) return false;
  if (!m_finished) Fail(filetransfer::kTransferSessionLost);
  return true;
}

bool CFileReceiver::OnRecvLoginRep(uint32_t, uint32_t fileId, uint32_t totalSize, uint16_t result, uint16_t count,
                                   const char* url, uint16_t session) {
  FileMPLog("FileReceiver::On Login Rep,FileID = %d,SessionID = %d,Result = %d.\n", int(fileId), int(session),
            int(result));
  // A second login reply is turned away, since taking it would wipe the lists below while channels
  // may be using them.
  if (session != m_controlSession || m_loggedIn) return false;
  if (result != 0) {
    Fail(filetransfer::ErrorFromServerResult(result));
    return true;
  }
  if (url) {
    m_url = url;
    FileMPLog("FileReceiver::On Login Rep, szUrl = %s.\n", url);
    Notify(FILEMP_EVENT_URL, 0);
  }
  m_totalSize = totalSize;
  m_finishedBytes = 0;
  // All three lists get the same length, so an index tested against m_subFiles is also good for
  // the other two.
  m_subFiles.assign(count, SubFileItem());
  for (uint16_t i = 0; i < count; ++i) m_subFiles[i].dwIndex = i;
  m_localPaths.assign(count, std::string());
  m_done.assign(count, false);
  if (CreateDir(m_folder) != 0) {
    Fail(filetransfer::kTransferNothingToSend);
    return true;
  }
  m_marker.Open(m_folder + "." + GuidText() + ".done");
  std::printf("sFilePath:%s\n", m_folder.c_str());
  // Set only once the lists, folder and marker are ready, because RecvNextFile does nothing until
  // it is set.
  m_loggedIn = 1;
  RecvNextFile();
  return true;
}

void CFileReceiver::RecvNextFile() {
  // One sub file at a time: an outstanding request or an open channel ends the call here. That
  // lets the callbacks call this method freely after a change of state.
  if (m_curRecvReq != kNoIndex || m_finished || !m_channels.empty() || !m_loggedIn || Failed()) return;
  const uint32_t count = uint32_t(m_subFiles.size());
  uint32_t chosen = kNoIndex;
  if (m_requestedIndex < count) {
    const uint32_t r = m_requestedIndex;
    if (Incomplete(m_subFiles[r])) chosen = r;
    const uint32_t range = m_range;
    // Searches outward from the requested sub file, the later neighbour first: with r = 5 and
    // range = 2 the order is 5, 6, 4, 7, 3. The bounds tests skip neighbours before the first or
    // past the last entry.
    for (uint32_t j = 1; chosen == kNoIndex && j <= range; ++j) {
      if (r + j < count && Incomplete(m_subFiles[r + j]))
        chosen = r + j;
      else if (r >= j && Incomplete(m_subFiles[r - j]))
        chosen = r - j;
    }
  }
  if (chosen == kNoIndex) {
    // Nothing is left near the request, so it is dropped and the list is scanned from the start.
    m_requestedIndex = kNoIndex;
    for (uint32_t i = 0; i < count && chosen == kNoIndex; ++i)
      if (Incomplete(m_subFiles[i])) chosen = i;
    if (chosen == kNoIndex) {
      // m_done is set when the bytes have arrived, before a compressed sub file is expanded. Tasks
      // still waiting therefore hold back the finished event, and OnFileTaskComplete calls here
      // again.
      if (m_decryptThread.GetTaskCount() == 0) {
        m_finished = true;
        FileMPLog("File Receiver Finished,FileID = %d.\n", int(m_fileId));
        Notify(FILEMP_EVENT_FINISHED, 0);
      }
      return;
    }
  }
  // With the limit set, sub files outside the range wait until another one is requested. This
  // comes after the scan so that a transfer with nothing left can still finish.
  if (m_requestedIndex == kNoIndex && m_limitToRange) return;
  m_curRecvReq = chosen;
  const SubFileItem& item = m_subFiles[chosen];
  // A grant that came while another sub file was wanted was stored in the item, so it is used now
  // without asking again.
  if (item.dwChannelID != 0) {
    FileMPLog("User Old Channel,FileIndex = %d,ChannelID = %d.\n", int(chosen), int(item.dwChannelID));
    UseGrant(chosen);
    return;
  }
  // If the request could not be sent, the slot is freed again; otherwise later calls would wait
  // for a reply that never comes.
  if (FAILED(m_processor.WriteRecvReq(uint16_t(chosen), m_controlSession))) m_curRecvReq = kNoIndex;
}

std::string CFileReceiver::AdjustFileName(const std::string& name) const {
  FileMPLog("CFileReceiver::AdjustFileName inFileName = %s.\n", name.c_str());
  std::string out = name;
  // The length counts the whole name in bytes, folders included. A 300-byte name ending in ".txt"
  // becomes the GUID text plus ".txt".
  if (name.size() >= 256) {
    const size_t dot = name.rfind('.');
    out = GuidText() + (dot == std::string::npos ? std::string() : name.substr(dot));
  }
  FileMPLog("CFileReceiver::AdjustFileName outFileName = %s.\n", out.c_str());
  return out;
}

bool CFileReceiver::OnRecvRep(uint32_t, uint32_t fileId, uint32_t channelId, uint32_t channelKey,
                              const SubFileItem& reply, uint16_t result, uint16_t session) {
  FileMPLog("FileReceiver::OnRecvRep,FileID=%d,SessionID=%d,ChannelID=%d,FileIndex=%d,ReqIndex=%d,Result=%d.\n",
            int(fileId), int(session), int(channelId), int(reply.dwIndex), int(m_curRecvReq), int(result));
  if (session != m_controlSession || !m_loggedIn || Failed()) return false;
  if (result != 0 && result != filetransfer::kFileNotReady) {
    Fail(filetransfer::ErrorFromServerResult(result));
    return true;
  }
  // The index comes from the message and is used on the lists below, so it is tested first, also
  // for a not-ready reply.
  if (reply.dwIndex >= m_subFiles.size()) {
    Fail(filetransfer::kTransferBadGrant);
    return true;
  }
  if (result == 0) {
    // A name that leaves the transfer's folder is refused before anything is opened.
    if (!filetransfer::IsSafeSubFileName(reply.name) || channelId == 0) {
      FileMPLog("FileReceiver::OnRecvRep refused name,FileIndex=%d.\n", int(reply.dwIndex));
      Fail(filetransfer::kTransferBadGrant);
      return true;
    }
    // A channel id names one sub file: another that holds it would take its bytes.
    for (const SubFileItem& other : m_subFiles) {
      if (other.dwIndex == reply.dwIndex || other.dwChannelID != channelId) continue;
      FileMPLog("FileReceiver::OnRecvRep channel held,FileIndex=%d.\n", int(other.dwIndex));
      Fail(filetransfer::kTransferBadGrant);
      return true;
    }
    SubFileItem& item = m_subFiles[reply.dwIndex];
    // A late reply for a sub file that is already complete must not give it a channel again.
    if (m_done[item.dwIndex]) return true;
    const std::string name = AdjustFileName(reply.name);
    // Bytes kept from a dropped channel belong to the sub file as it was described then.
    if (item.dwSize != reply.dwSize || item.bCompressed != reply.bCompressed || item.name != name)
      item.dwTransferred = 0;
    item.dwChannelID = channelId;
    item.dwChannelKey = channelKey;
    item.dwSize = reply.dwSize;
    item.bCompressed = reply.bCompressed;
    item.bMainFile = reply.bMainFile;
    item.name = name;
  }
  // The request may have moved to another sub file since this one was asked for. The grant stays
  // in the item for later use.
  if (reply.dwIndex != m_curRecvReq) {
    RecvNextFile();
    return true;
  }
  if (result == filetransfer::kFileNotReady) {
    // Asked again later by the worker's idle step, which a stop ends.
    m_retryPending = true;
    // m_curRecvReq stays set during the wait, so RecvNextFile starts nothing else until OnIdle has
    // asked again.
    m_retryAt = WBASELIB::WGetTickCount() + kNotReadyRetryMs;
    return true;
  }
  UseGrant(reply.dwIndex);
  return true;
}

void CFileReceiver::UseGrant(uint32_t index) {
  SubFileItem& item = m_subFiles[index];
  m_curRecvReq = kNoIndex;
  // The caller's name is used only when the transfer holds a single sub file; with several, they
  // would all be written to one path.
  const std::string name =
      !m_saveName.empty() && m_subFiles.size() == 1 ? AdjustFileName(m_saveName) : item.name;
  const std::string path = m_folder + name;
  if (PassesThroughLink(m_folder, name)) {
    FileMPLog("CFileReceiver::OnRecvRep refused link on the way:%s.\n", path.c_str());
    Fail(filetransfer::kTransferBadGrant);
    return;
  }
  m_localPaths[index] = path;
  FileMPLog("CFileReceiver::OnRecvRep strRecvFilePath = %s.\n", path.c_str());
  // In append mode a sub file the marker knows with the same size and compression is counted as
  // received without opening a channel. Its grant is dropped and the finished event still goes
  // out.
  if (m_append && m_marker.IsComplete(name, item.dwSize, item.bCompressed, path)) {
    item.dwChannelID = 0;
    item.dwTransferred = item.dwSize;
    m_done[index] = true;
    m_finishedBytes += item.dwSize;
    Notify(FILEMP_EVENT_SUBFILE_FINISHED, uint16_t(index));
    RecvNextFile();
    return;
  }
  // From here on the path is no longer known complete, whatever an earlier run wrote.
  m_marker.Forget(name);
  // A compressed stream goes to the scratch folder: the path gets only its expansion.
  std::string channelPath = path;
  // An empty sub file has nothing to expand, so even when flagged compressed it is written
  // straight to its path.
  if (item.bCompressed && item.dwSize != 0) {
    if (m_recvFolder.empty()) {
      m_recvFolder = MakeScratchFolder("Recv");
      if (CreateDir(m_recvFolder) != 0) {
        // Cleared so that a later attempt makes a new folder and the cleanup code does not remove
        // one that was never set up.
        m_recvFolder.clear();
        Fail(filetransfer::kTransferTaskFailed);
        return;
      }
    }
    if (!m_decryptThread.IsRunning()) {
      m_decryptThread.SetOwnerQueue(&m_pool, &m_queue, reinterpret_cast<uint64_t>(this));
      m_decryptThread.Start(kMsgFileTask);
    }
    // Uses the item's name, not the save name, because FinishChannel builds the expansion's input
    // path the same way.
    channelPath = m_recvFolder + item.name;
    if (item.name.find('/') != std::string::npos && CreateDir(FolderOf(channelPath)) != 0) {
      Fail(filetransfer::kTransferTaskFailed);
      return;
    }
  }
  if (name.find('/') != std::string::npos && CreateDir(FolderOf(path)) != 0) {
    Fail(filetransfer::kTransferNothingToSend);
    return;
  }
  auto* channel = new CFileRecvChannel();
  // A sub file whose channel dropped goes on from the bytes it had written.
  channel->SetResumeOffset(item.dwTransferred < item.dwSize ? item.dwTransferred : 0);
  // The resume offset is set before the channel is initialised. If InitChannel refuses, the
  // channel still belongs to this method and is deleted here.
  const uint32_t channelId = item.dwChannelID;
  if (!InitChannel(channel, channelId, item.dwChannelKey, item.dwSize, channelPath, 0)) {
    delete channel;
    Fail(filetransfer::kTransferBadGrant);
    return;
  }
  RecvNextFile();
}

void CFileReceiver::MarkComplete(uint32_t index) {
  const std::string& path = m_localPaths[index];
  // The marker stores names relative to the folder: with "/d/" and "/d/a/b.txt" it records
  // "a/b.txt". A path that was never set fails the test and is not recorded.
  if (path.compare(0, m_folder.size(), m_folder) != 0) return;
  const SubFileItem& item = m_subFiles[index];
  m_marker.Add(path.substr(m_folder.size()), item.dwSize, item.bCompressed);
}

void CFileReceiver::OnIdle() {
  // The signed difference survives the tick counter's wrap: with m_retryAt = 5 and a tick of
  // 0xFFFFFFF0 it is -21, so the retry is not due yet.
  if (!m_retryPending || int32_t(WBASELIB::WGetTickCount() - m_retryAt) < 0) return;
  m_retryPending = false;
  if (m_curRecvReq == kNoIndex || Failed() || !m_loggedIn) return;
  if (FAILED(m_processor.WriteRecvReq(uint16_t(m_curRecvReq), m_controlSession))) m_curRecvReq = kNoIndex;
}

uint32_t CFileReceiver::WaitBudget() {
  if (!m_retryPending) return 100;
  const int32_t left = int32_t(m_retryAt - WBASELIB::WGetTickCount());
  // Keeps the wait from running past the retry time: 250 ms left gives 100, 40 left gives 40, and
  // an overdue retry gives 0.
  return left <= 0 ? 0 : (left < 100 ? uint32_t(left) : 100);
}

void CFileReceiver::FinishChannel(uint32_t channelId) {
  // Looked up before dwChannelID is cleared, since that id is the only key from the channel to its
  // sub file.
  SubFileItem* item = FindSubFileByChannel(channelId);
  RemoveChannel(channelId);
  if (!item) return;
  const uint32_t index = item->dwIndex;
  item->dwChannelID = 0;
  item->dwTransferred = item->dwSize;
  m_done[index] = true;
  m_finishedBytes += item->dwSize;
  // Nothing to expand, so the sub file is complete now. A compressed one is recorded and announced
  // by OnFileTaskComplete, after its expansion.
  if (!item->bCompressed || item->dwSize == 0) {
    MarkComplete(index);
    Notify(FILEMP_EVENT_SUBFILE_FINISHED, uint16_t(index));
    return;
  }
  const std::string input = m_recvFolder + item->name;
  FileMPLog("m_DecryptThread.AddTask:%s.:%s\n", input.c_str(), m_localPaths[index].c_str());
  m_decryptThread.AddTask(int(index), input, m_localPaths[index], -1);
}

void CFileReceiver::OnChannelFinished(uint32_t channelId) {
  FileMPLog("CFileReceiver::OnChannelFinished dwChannelID:%u.\n", unsigned(channelId));
  // An event for a channel that has already been removed is ignored, so a sub file cannot be
  // counted twice.
  if (!FindChannel(channelId)) return;
  FinishChannel(channelId);
  RecvNextFile();
}

void CFileReceiver::OnChannelError(uint32_t channelId) {
  FileMPLog("CFileReceiver::OnChannelError %d.\n", int(channelId));
  CFileChannel* channel = FindChannel(channelId);
  if (!channel) return;
  const uint32_t error = channel->GetError();
  FileMPLog("FileReceiver::Channel Error,FileID = %d,ChannelID = %d,ErrorCode = %d.\n", int(m_fileId), int(channelId),
            int(error));
  // Every byte is written: only the confirmation was lost.
  if (channel->GetOffset() == channel->GetSize() && error != CFileChannel::kErrorOpenFile &&
      error != CFileChannel::kErrorWriteFile) {
    FinishChannel(channelId);
    RecvNextFile();
    return;
  }
  SubFileItem* item = FindSubFileByChannel(channelId);
  // Read before RemoveChannel, as the channel is not to be used after it. A sub file of 1,000
  // bytes dropped at 400 keeps 400 and resumes there if its description is unchanged.
  const uint32_t offset = channel->GetOffset();
  RemoveChannel(channelId);
  if (item) {
    item->dwChannelID = 0;
    item->dwTransferred = offset;
  }
  // Trouble with the local file ends the transfer. After other errors RecvNextFile asks for a new
  // channel.
  if (error == CFileChannel::kErrorOpenFile || error == CFileChannel::kErrorWriteFile) {
    Fail(error);
    return;
  }
  RecvNextFile();
}

void CFileReceiver::OnFileTaskComplete(uint32_t index) {
  FileMPLog("FileReceiver FileID = %d,OnFileTaskComplete,FileIndex = %d.\n", int(m_fileId), int(index));
  if (index < m_subFiles.size()) MarkComplete(index);
  Notify(FILEMP_EVENT_SUBFILE_FINISHED, uint16_t(index));
  RecvNextFile();
}

void CFileReceiver::OnFileTaskFailed(uint32_t index) {
  FileMPLog("CFileReceiver::OnFileTaskFailed %u.\n", unsigned(index));
  Fail(filetransfer::kTransferTaskFailed);
}

void CFileReceiver::InternalTransferSubFile(uint32_t index) {
  if (index == m_requestedIndex) return;
  m_requestedIndex = index;
  FileMPLog("Set Transfer SubFile = %d.\n", int(index));
  // Before login the list is empty, so the call ends here, but the index is kept and RecvNextFile
  // starts from it after the login reply.
  if (index >= m_subFiles.size()) return;
  if (m_loggedIn && Incomplete(m_subFiles[index])) {
    if (m_curRecvReq != kNoIndex && m_curRecvReq != index) {
      FileMPLog("Set Transfer SubFile = %d,Reset Recv ReqIndex %d.\n", int(index), int(m_curRecvReq));
      // Gives up the outstanding request and its retry. If its reply still comes, OnRecvRep sees
      // that the index differs and only stores the grant.
      m_curRecvReq = kNoIndex;
      m_retryPending = false;
    }
    // The ids are gathered first because RemoveChannel changes m_channels, which must not happen
    // while the loop walks it.
    std::vector<uint32_t> ids;
    for (const auto& [id, channel] : m_channels) {
      const SubFileItem* item = nullptr;
      for (const SubFileItem& sub : m_subFiles)
        if (sub.dwChannelID == id) item = &sub;
      if (item && item->dwIndex != index) ids.push_back(id);
    }
    for (uint32_t id : ids) {
      FileMPLog("Set Transfer SubFile = %d,Close Current Recv Channel %d.\n", int(index), int(id));
      SubFileItem* item = FindSubFileByChannel(id);
      const CFileChannel* channel = FindChannel(id);
      const uint32_t offset = channel ? channel->GetOffset() : 0;
      RemoveChannel(id);
      // The grant was used up with its channel; its bytes stay for the next one.
      if (item) {
        item->dwChannelID = 0;
        item->dwTransferred = offset;
      }
    }
  }
  RecvNextFile();
}

void CFileReceiver::Stop(bool) {
  FileMPLog("Stop Recv File,FileID = %d.\n", int(m_fileId));
  if (IsRunning()) {
    // A receiver always says goodbye: a restart logs in again and rebuilds its list.
    CFileTransfer::Stop(true);
    // Comes after the worker's stop, so no new expansion task is added, and before the scratch
    // folder is removed. The state lock is taken only once both stops are done.
    m_decryptThread.Stop();
    std::lock_guard<std::mutex> hold(m_stateMutex);
    if (!m_recvFolder.empty()) WBASELIB::RemoveDirectoryRecursive(m_recvFolder.c_str());
    m_recvFolder.clear();
  }
  std::lock_guard<std::mutex> hold(m_stateMutex);
  // Sub files not yet complete lose their grant and progress: the scratch folder with partial
  // streams is gone, and a restart gets new grants. Complete ones keep their size and byte count
  // until the next login reply rebuilds the list.
  for (size_t i = 0; i < m_subFiles.size(); ++i) {
    if (m_done[i]) continue;
    m_subFiles[i].dwChannelID = 0;
    m_subFiles[i].dwSize = 0;
    m_subFiles[i].dwTransferred = 0;
  }
  m_curRecvReq = kNoIndex;
  m_retryPending = false;
  m_finished = false;
  m_loggedIn = 0;
}
