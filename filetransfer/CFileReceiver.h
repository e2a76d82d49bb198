#pragma once
// Downloads one room file: logs in, learns the sub-file count, asks for one sub file at
// a time (the requested one and its window first) and writes it under the transfer's
// folder; compressed ones are received into a scratch folder and expanded into place
// by its task thread. Each sub file completed is entered in the folder's completion
// record; with append, a sub file counts as already there only when that record names
// it, with the size and compression the server gives now. A sub-file name
// from the server that would leave the folder ends the transfer with error 12. A sub
// file the server has not got yet (8199) is asked for again 200 ms later without
// holding the worker. See CFileTransfer for threads.
#include <cstdint>
#include <string>
#include <vector>

#include "filetransfer/CFileDecryptThread.h"
#include "filetransfer/CompletedSubFiles.h"
#include "filetransfer/CFileTransfer.h"

class CFileReceiver : public CFileTransfer {
 public:
  static constexpr uint32_t kNotReadyRetryMs = 200;

  CFileReceiver() = default;
  ~CFileReceiver() override;

  HRESULT StartRecv(const GUID& guid, uint32_t fileId, uint32_t userId, uint32_t checkCode, uint16_t appId,
                    const char* addrLink, const char* folder, const char* saveName, uint8_t append,
                    const WBASE_NOTIFY& notify);

  bool OnBye(uint32_t userId, uint32_t fileId, uint16_t session) override;
  bool OnRecvLoginRep(uint32_t userId, uint32_t fileId, uint32_t totalSize, uint16_t result, uint16_t count,
                      const char* url, uint16_t session) override;
  bool OnRecvRep(uint32_t userId, uint32_t fileId, uint32_t channelId, uint32_t channelKey, const SubFileItem& item,
                 uint16_t result, uint16_t session) override;
  void Stop(bool bye) override;
  bool CreateSession() override;
  void OnSessionCreated(uint16_t session) override;
  void OnSessionClosed(uint16_t session) override;
  void OnSessionCreateFailed(uint16_t session) override;
  // A request the full control session refused goes now.
  void OnSessionSendReady(uint16_t session) override;
  void OnChannelFinished(uint32_t channelId) override;
  void OnChannelError(uint32_t channelId) override;
  void OnFileTaskComplete(uint32_t index) override;
  void OnFileTaskFailed(uint32_t index) override;
  void InternalTransferSubFile(uint32_t index) override;

  // Names of 256 bytes or more become the GUID text and the tail from the last '.'.
  std::string AdjustFileName(const std::string& name) const;

 private:
  void RecvNextFile();
  // A grant for the current request (fresh, or stored earlier).
  void UseGrant(uint32_t index);
  // Not yet described by the server, or not all written (an empty sub file is complete
  // only once its channel finished).
  bool Incomplete(const SubFileItem& item) const { return !m_done[item.dwIndex]; }
  void FinishChannel(uint32_t channelId);
  // Enters the sub file, whose bytes are all at its path, in the completion record.
  void MarkComplete(uint32_t index);
  void OnIdle() override;
  uint32_t WaitBudget() override;

  std::string m_saveName;
  std::string m_recvFolder;  // scratch folder of the compressed sub files
  uint32_t m_curRecvReq = kNoIndex;
  bool m_finished = false;
  uint8_t m_append = 0;
  // Where each sub file was written.
  std::vector<std::string> m_localPaths;
  std::vector<bool> m_done;
  // A 5125 to send again at this tick (8199 answered); 0: none.
  bool m_retryPending = false;
  uint32_t m_retryAt = 0;
  CompletedSubFiles m_marker;
  CFileDecryptThread m_decryptThread;
};
