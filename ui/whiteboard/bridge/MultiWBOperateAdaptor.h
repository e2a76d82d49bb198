#pragma once
// The interface's way into the whiteboard core: each method converts its values and
// forwards to the process's IWMultiWhiteBoard. Without a component every method does
// nothing and answers -1 (0xFFFFFFFF for the open forms).
//
// Ownership: the component belongs to the conference data container and is never
// released here. The live facades share one CMultiWBNotifyAdaptor and one component
// slot; each new facade re-targets the notify's delegate to its own. The last facade to
// go calls Destroy on the component unless a facade did, so no callback follows, and
// then frees the notify.
// Threads: the main thread; uploadDocument also on the whiteboard thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSString.h"
#include "ui/whiteboard/bridge/MultiWBOperateDelegate.h"
#include "ui/whiteboard/objects/WBGraphics.h"

class CMultiWBNotifyAdaptor;
class FileListItemObj;

class MultiWBOperateAdaptor {
 public:
  // Where the first facade takes the component from, the notify bound: by default the
  // process's CConfDataContainer, the one registered as IConfDataContainer's instance
  // (CreateWhiteBoard).
  using Source = std::function<IWMultiWhiteBoard*(multiwhiteboard::IMultiWhiteBoardNotify* notify)>;
  static Source containerSource();

  explicit MultiWBOperateAdaptor(const std::shared_ptr<MultiWBOperateDelegate>& delegate,
                                 const Source& source = containerSource());
  ~MultiWBOperateAdaptor();
  MultiWBOperateAdaptor(const MultiWBOperateAdaptor&) = delete;
  MultiWBOperateAdaptor& operator=(const MultiWBOperateAdaptor&) = delete;

  // The shared notify while a facade lives; null otherwise.
  static multiwhiteboard::IMultiWhiteBoardNotify* sharedNotify();

  int64_t Destroy();
  // Replaces the access bits (how 0).
  int64_t setAccessMode(uint32_t mode);
  void SetWBFolder(const NSString* path);
  void setConvertDocOutType(int32_t type);
  // -1 as well for a text that is not GUID text: no folder is guessed.
  int64_t setParentGuid(const NSString* guid);
  void setDefaultDownloadPageCount(int32_t count);
  int64_t getCount();
  uint32_t openWithUserID(int32_t userId, int32_t rightsIndex, const NSString* filePath, NSSize size, uint32_t length);
  uint32_t openWithUserID(int32_t userId, int32_t rightsIndex, const FileListItemObj* item);
  void closeAll();
  void close(uint32_t board);
  void uploadDocument(uint32_t board, bool saveInServer);
  void SetBkColorIndex(uint32_t board, int32_t index);
  void setCurPage(uint32_t board, int32_t page);
  void setCurZoom(uint32_t board, int32_t zoom);
  // Any non-zero angle sends 1.
  void setRotateAngle(uint32_t board, int64_t angle);
  void setScroll(uint32_t board, NSPoint point);
  void setActive(uint32_t board, bool active);
  void setIndicator(uint32_t board, NSPoint point);
  // Kinds 1-8 and 10 only. The object takes the new record's id before it goes.
  void addObject(uint32_t board, int32_t page, WBGraphicsObj* object);
  // One record of the object's own class, under the object's id.
  void modifyObject(uint32_t board, int32_t page, const WBGraphicsObj* object);
  void delObject(uint32_t board, int32_t page, uint32_t objectId);

 private:
  static IWMultiWhiteBoard* component();
};
