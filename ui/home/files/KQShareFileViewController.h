#pragma once
// The shared files list: recordings other users shared with the signed-in user, each
// a tile that plays only. Make it through create<T>(); main thread only.
#include "ui/home/files/KQRecordFileListViewController.h"

class KQShareFileViewController : public KQRecordFileListViewController {
 public:
  static constexpr const char* kItemIdentifier = "ShareFileCollectionViewItemIdentifier";
  KQShareFileViewController()
      : KQRecordFileListViewController(kItemIdentifier, 1, &BLNetDataRequest::loadAllShareRecordFileList) {}
};
