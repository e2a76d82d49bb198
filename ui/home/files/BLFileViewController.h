#pragma once
// The file page's master pane: the "my files" and "shared files" buttons, each showing
// its list in the detail pane, and the empty-list notice a list's load brings when it
// holds nothing. Pressing the selected button does nothing. Each appearance selects my
// files, or reloads it when it is selected and shown. Make it through create<T>(); main
// thread only.
#include <memory>
#include <string>

#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/windows/BLViewController.h"

class KQMyFileViewController;
class KQShareFileViewController;

class BLFileViewController : public BLViewController {
 public:
  void setupUI() override;
  void setupNotifi() override;
  void viewWillAppear() override;
  void myFileBtnAction();
  void shareFileBtnAction();
  // Shows the empty pane with the text key and the picture "list_empty".
  void showDefNilDetailTips(const std::string& key);
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<KQXImageButton> myFileBtn() const { return m_myFileBtn; }
  std::shared_ptr<KQXImageButton> shareFileBtn() const { return m_shareFileBtn; }
  std::shared_ptr<KQMyFileViewController> myFileVC();
  std::shared_ptr<KQShareFileViewController> shareFileVC();

 private:
  void Select(const std::shared_ptr<KQXImageButton>& chosen, const std::shared_ptr<KQXImageButton>& other,
              const std::shared_ptr<BLViewController>& list);
  std::shared_ptr<KQXImageButton> m_myFileBtn, m_shareFileBtn;
  std::shared_ptr<KQMyFileViewController> m_myFileVC;
  std::shared_ptr<KQShareFileViewController> m_shareFileVC;
};
