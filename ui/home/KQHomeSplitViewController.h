#pragma once
// The home page: the three big buttons as master, the meeting lists as detail.
// Main thread only.
#include <memory>

#include "ui/foundation/windows/BLSplitViewController.h"

class KQHomeViewController;

class KQHomeSplitViewController : public BLSplitViewController {
 public:
  std::shared_ptr<KQHomeViewController> homeVC();

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<KQHomeViewController> m_homeVC;
};
