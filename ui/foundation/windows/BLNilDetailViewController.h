#pragma once
// The empty detail pane shown beside a master list that has no detail: a white view
// with a tip button that carries a title and a picture. Main thread only.
#include <memory>
#include <string>

#include "ui/foundation/windows/BLViewController.h"

class BLNilDetailViewController : public BLViewController {
 public:
  void setupUI() override;
  // The title is a text key.
  void setTitle(const std::string& title, NSImageRef image);
  std::shared_ptr<BLButton> tipsBtn();

 private:
  std::shared_ptr<BLButton> m_tipsBtn;
};
