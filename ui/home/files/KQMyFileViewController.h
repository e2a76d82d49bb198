#pragma once
// The my files list: the signed-in user's own recordings, each a tile that plays and
// shares. A share runs the share window modally; the end of a share (the page's success
// or the window closing) closes and drops that window and ends its modal run with
// -1000, so the next share opens a new window and page. Make it through create<T>();
// main thread only.
#include <memory>

#include "ui/home/files/KQRecordFileListViewController.h"

class KQShareRecordFileWindowController;

class KQMyFileViewController : public KQRecordFileListViewController {
 public:
  static constexpr const char* kItemIdentifier = "FileCollectionViewItemIdentifier";
  KQMyFileViewController()
      : KQRecordFileListViewController(kItemIdentifier, 0, &BLNetDataRequest::loadAllRecordFileList) {}
  ~KQMyFileViewController() override;

  bool respondsTo(Method) const override { return true; }
  void didClickedShareButton(FileCollectionViewItem& item) override;
  // The window of the running share; nil between shares.
  const std::shared_ptr<KQShareRecordFileWindowController>& currentShareWindow() const { return m_shareWindow; }

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<KQShareRecordFileWindowController> shareWindow();
  void addObservers();
  void shareFinished();
  std::shared_ptr<KQShareRecordFileWindowController> m_shareWindow;
};
