#pragma once
// The base of the panes pushed inside the login window (account, join, entry and web
// panes): a KQView, and a Back button made on first request, placed at the top left
// (10 points below the top, 1 point in), which dismisses the pane. A pane presented by
// another controller asks for the button when it appears. Main thread only.
#include <memory>
#include <string>

#include "ui/foundation/widgets/KQBackButton.h"
#include "ui/foundation/windows/BLViewController.h"

class KQXViewController : public KQViewController {
 public:
  ~KQXViewController() override;
  std::shared_ptr<KQBackButton> backBtn();
  bool hasBackBtn() const { return static_cast<bool>(m_backBtn); }
  virtual void backBtnAction(const Id& sender);
  void viewDidAppear() override;
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadView() override;

 private:
  std::shared_ptr<KQBackButton> m_backBtn;
};
