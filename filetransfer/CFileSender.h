#pragma once
// Uploads one file or one folder (recursively, links skipped) to the transfer server:
// logs in with the sub-file list, asks for a channel for each sub file in turn (the
// requested one and its window first), carries at most two at once and, with
// compression, sends gzip copies made by its task thread in a scratch folder (mode
// 0700) that goes with its files when the transfer stops. See CFileTransfer for threads.
#include <cstdint>
#include <string>
#include <vector>

#include "filetransfer/CFileEncryptThread.h"
#include "filetransfer/CFileTransfer.h"

class CFileSender : public CFileTransfer {
 public:
  CFileSender() = default;
  ~CFileSender() override;

  // path: a regular file (its folder is then the transfer's) or a folder.
  HRESULT StartSend(const GUID& guid, uint32_t fileId, uint32_t userId, uint32_t checkCode, uint16_t appId,
                    const char* addrLink, uint8_t compress, const char* path, const char* mainFileName,
                    const WBASE_NOTIFY& notify);

  bool OnBye(uint32_t userId, uint32_t fileId, uint16_t session) override;
  bool OnSendLoginRep(uint32_t userId, uint32_t fileId, uint16_t result, const char* url, uint16_t session) override;
  bool OnSendRep(uint32_t userId, uint32_t fileId, uint32_t channelId, uint32_t channelKey, uint16_t index,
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

  // The compression task's priority for that sub file, -2 when it has none (tests).
  int GetTaskPriority(uint32_t index);

 private:
  bool MakeSubFileList();
  // False (logged with both local names) when two sub files travel under one name.
  bool NamesAreDistinct() const;
  void WalkFolder(const std::string& relative);
  // False when the file would take the sizes past 32 bits.
  bool AddSubFile(const std::string& relative, uintmax_t fileSize);
  bool PrepareCompression();
  void RaisePriorities();
  void SendNextFile();
  // Sent and confirmed (an empty sub file too, which a size test would take as sent).
  bool Complete(const SubFileItem& item) const { return m_done[item.dwIndex]; }
  void FinishChannel(uint32_t channelId);
  std::string LocalPath(const SubFileItem& item) const;

  std::string m_sendFileName;  // empty for a folder
  std::string m_mainFileName;
  std::string m_sendFolder;    // scratch folder of the compressed copies
  uint32_t m_curSendReq = kNoIndex;
  bool m_finished = false;
  uint8_t m_compress = 0;
  bool m_taskFailed = false;
  bool m_tooLarge = false;  // a file or the total passed 32 bits
  // Per sub file: its path under the folder as found (the sent name is lower-cased)
  // and its size before compression.
  std::vector<std::string> m_localNames;
  std::vector<uint32_t> m_plainSizes;
  std::vector<bool> m_done;
  CFileEncryptThread m_encryptThread;
};
