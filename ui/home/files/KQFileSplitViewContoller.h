#pragma once
// The home window's file page: a fixed 140-point master with the two list buttons, and
// the chosen recording list (or its empty notice) as detail. Its appearance is passed
// on to the master. Make it through create<T>(); main thread only.
#include <memory>

#include "ui/foundation/windows/BLSplitViewController.h"

class BLFileViewController;

class KQFileSplitViewContoller : public BLSplitViewController {
 public:
  static constexpr float kMasterWidth = 140;
  std::shared_ptr<BLFileViewController> fileVC();
  void viewWillAppear() override;

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<BLFileViewController> m_fileVC;
};
