#pragma once
// The room file manager for the documents tree: folders and files by GUID text, and
// uploads and downloads whose transfer messages reach a window on the main thread.
//
// Each transfer keeps the target and selector it was started with. Its messages come
// through FileTransferMsgCallBack on the file manager's threads; they are posted to the
// main loop without waiting (the main thread may be inside StopFile meanwhile) and keep
// their order; one that arrives on the main thread is delivered at once. A message
// whose target is gone, or whose adaptor was released, is dropped.
//
// Threads: main thread, except FileTransferMsgCallBack (any thread). The route table
// of the callback is guarded by its own mutex, never held while a target runs.
#include <cstdint>
#include <memory>
#include <vector>

#include "filetransfer/IFileManager.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/conversions/BridgeObjects.h"
#include "ui/foundation/models/WFILELISTITEMObj.h"

// A window that receives transfer messages: [200, param1, param2, reserved].
class FileTransferTarget {
 public:
  using Selector = void (FileTransferTarget::*)(const std::shared_ptr<NSArray>& message);

 protected:
  ~FileTransferTarget() = default;
};

// The core's transfer callback (message value 200 only); the user value names the route.
int FileTransferMsgCallBack(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                            const WBASE_NOTIFY* notify);

class FileManagerAdaptor {
 public:
  static constexpr uint32_t kTransferMessage = 200;

  // The container's file manager.
  FileManagerAdaptor();
  explicit FileManagerAdaptor(IFileManager* fileManager) : m_pFileManager(fileManager) {}
  // Drops the routes of this adaptor's transfers; the transfers keep running.
  ~FileManagerAdaptor();
  FileManagerAdaptor(const FileManagerAdaptor&) = delete;
  FileManagerAdaptor& operator=(const FileManagerAdaptor&) = delete;

  // Results are the manager's codes; E_FAIL without a manager, E_INVALIDARG (nothing
  // called) for a GUID text that does not parse.
  long AddDir(const NSString* guid, const NSString* guidParent, const NSString* displayName);
  long DeleteDir(const NSString* guid);
  long DeleteFile(const NSString* guid);
  long Rename(const NSString* guid, const NSString* displayName);
  long MoveFile(const NSString* guid, const NSString* guidParent);
  // The new transfer id, 0 on failure.
  unsigned long StartSendFile(const NSString* guid, const NSString* filePath, const NSString* mainFileName,
                              const std::weak_ptr<FileTransferTarget>& target, FileTransferTarget::Selector action);
  // An upload the room keeps in its list, entered as the object describes it; 0 (nothing
  // called) for a nil object or a GUID text that does not parse.
  unsigned long StartSendFile2(const WFILELISTITEMObj* item, const NSString* filePath, const NSString* mainFileName,
                               const std::weak_ptr<FileTransferTarget>& target, FileTransferTarget::Selector action);
  unsigned long StartRecvFile(const NSString* guid, uint32_t checkCode, uint16_t applicationID,
                              const NSString* serverAddrLink, const NSString* filePath, const NSString* fileName,
                              bool append, const std::weak_ptr<FileTransferTarget>& target,
                              FileTransferTarget::Selector action);
  // Fills the caller's check code, application id and address link with the answer.
  long GetFileSrvInfo(uint32_t transferId, long* checkCode, long* applicationID, NSMutableString* serverAddrLink,
                      long size);
  unsigned long GetSubFileCount(uint32_t transferId);
  // Asks with the object's values and fills the object with the answer; E_POINTER for a
  // nil object (nothing called).
  long GetSubFileInfo(uint32_t transferId, uint32_t fileIndex, SubFileObj* subFile);
  long TransferSubFile(uint32_t transferId, uint32_t fileIndex, uint32_t range, bool limitRange);
  long StopFile(uint32_t transferId);
  long GetProgress(uint32_t transferId, long* totalBytes, long* transferedBytes);
  // Fills the caller's string with the URL (at most size characters).
  long GetFileUrl(uint32_t transferId, NSMutableString* fileUrl, long size);
  unsigned long GetErrorCode(uint32_t transferId);
  bool EnableSaveFileInServer();
  long Refresh();

 private:
  unsigned long Start(const std::weak_ptr<FileTransferTarget>& target, FileTransferTarget::Selector action,
                      uint32_t (*start)(IFileManager&, const WBASE_NOTIFY&, void*), void* context);

  IFileManager* const m_pFileManager;
  std::vector<uint64_t> m_routes;  // route ids of the transfers started here
};
