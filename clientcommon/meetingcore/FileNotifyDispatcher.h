#pragma once
// The container's side of the room file manager: every file-list event keeps the
// container's room file list in step, then goes on to each registered room notify (the
// user interface's IConfMainNotify, not owned). The file server's login result goes to
// the main thread as bus message 208.
//
// Threads: main thread only (the file manager reports there). A notify may add or
// remove notifies, itself among them, while it is called.
#include <functional>
#include <vector>

#include "filetransfer/IFileManager.h"

class CConfDataContainer;
class IConfMainNotify;

class FileNotifyDispatcher final : public IFileListNotify {
 public:
  explicit FileNotifyDispatcher(CConfDataContainer* container) : m_container(container) {}
  ~FileNotifyDispatcher() override = default;
  FileNotifyDispatcher(const FileNotifyDispatcher&) = delete;
  FileNotifyDispatcher& operator=(const FileNotifyDispatcher&) = delete;

  // A null notify or one already registered is ignored.
  void AddNotify(IConfMainNotify* notify);
  void RmvNotify(IConfMainNotify* notify);

  void OnAddFile(const WFILELISTITEM* file) override;
  void OnDelFile(const GUID& guid) override;
  void OnAddDir(const WFILELISTITEM* dir) override;
  void OnDelDir(const GUID& guid) override;
  // The list changes only for result 0; the notifies hear every answer.
  void OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) override;
  void OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) override;
  // Only the error goes on, as the bus message's code.
  void OnLoginResult(uint32_t userId, uint8_t right, uint8_t saveInServer, uint32_t error) override;

 private:
  void ForEachNotify(const std::function<void(IConfMainNotify*)>& call);

  CConfDataContainer* m_container;  // not owned; outlives the dispatcher
  std::vector<IConfMainNotify*> m_notifies;
};
