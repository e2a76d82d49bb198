/*
 * Gives the converter's raw reports to the delegate, pinned by a shared pointer for the length of
 * each call, with null arguments replaced by objects.
 */
#include "ui/whiteboard/bridge/CRemoteFileNotifyAdaptor.h"

#include "ui/bridges/conversions/GuidText.h"
#include "ui/whiteboard/bridge/WBGraphicsConversion.h"

void CRemoteFileNotifyAdaptor::OnFileUploadState(uint32_t convertId, uint32_t total, uint32_t sent, int32_t state) {
  if (auto delegate = m_delegate.get()) delegate->OnFileUploadState(convertId, total, sent, state);
}

void CRemoteFileNotifyAdaptor::OnFileConvertState(uint32_t convertId, const FileConvertInfo* info) {
  auto delegate = m_delegate.get();
  if (!delegate) return;
  auto object = std::make_shared<FileConvertInfoObj>();
  // A null info still reaches the delegate, as a default-made object rather than a null pointer.
  if (info) ConvertInfoToUI(*info, object.get());
  delegate->OnFileConvertState(convertId, object);
}

void CRemoteFileNotifyAdaptor::OnFileSaveState(uint32_t convertId, const GUID* fileGuid, int32_t result) {
  auto delegate = m_delegate.get();
  if (!delegate) return;
  auto text = NSMutableString::make();
  // Without a GUID the text goes out as made.
  if (fileGuid) GuidToNSString(*fileGuid, text.get());
  delegate->OnFileSaveState(convertId, text, result);
}
