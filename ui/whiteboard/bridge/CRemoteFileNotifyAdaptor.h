#pragma once
// The document converter's notify: forwards each report, converted, on the converter's
// thread to the delegate, held weakly; without a delegate a report is dropped. Made and
// freed by the converter facades, which share one (RemoteFileConvertAdaptor).
// Threads: callbacks on the converter's thread; setDelegate on the main thread.
#include <memory>

#include "multiwhiteboard/IRemoteFileConvertNotify.h"
#include "ui/whiteboard/bridge/RemoteFileConvertDelegate.h"
#include "ui/whiteboard/bridge/WeakDelegate.h"

class CRemoteFileNotifyAdaptor final : public IRemoteFileConvertNotify {
 public:
  CRemoteFileNotifyAdaptor() = default;
  ~CRemoteFileNotifyAdaptor() = default;
  void setDelegate(const std::shared_ptr<RemoteFileConvertDelegate>& delegate) { m_delegate.set(delegate); }
  std::shared_ptr<RemoteFileConvertDelegate> delegate() const { return m_delegate.get(); }

  void OnFileUploadState(uint32_t convertId, uint32_t total, uint32_t sent, int32_t state) override;
  void OnFileConvertState(uint32_t convertId, const FileConvertInfo* info) override;
  void OnFileSaveState(uint32_t convertId, const GUID* fileGuid, int32_t result) override;

 private:
  WeakDelegate<RemoteFileConvertDelegate> m_delegate;
};
